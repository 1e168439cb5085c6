/*
 * Describes C++ types at run time, so that their fields can be read, written and copied, and their
 * methods called, through untyped pointers. A type's Reflect member runs against a Describer,
 * which fills a TypeDesc with field and method descriptors. Field descriptors point at a TypeOps
 * table that TypeOpsFor selects at compile time from the field's type, and arrays hand each
 * element on to the table of the element type. The context classes supply the part that depends on
 * the job: how a reference is looked up, written out or remapped to a copy.
 */
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/scene/Asset.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Record.hpp"
#include "engine/scene/Value.hpp"


namespace th {

class Component;
struct TypeDesc;

// A value that does not fit the field it is read into.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where reads get their references resolved: at once (console) or after the
// whole file is built (scene loading).
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // `assign` returns false when the object found has the wrong type;
    // `expected` names that type for the error message.
    virtual void ResolveRef(const std::string& path, std::function<bool(Object*)> assign, const char* expected) = 0;
};
class WriteContext {
public:
    virtual ~WriteContext() = default;
    // The target can be null, since a Ref field passes on whatever it holds, set or not.
    virtual Value RefToValue(Object* target) = 0;
};
// Instantiate: references into the copied hierarchy are remapped to the copy.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    // A Ref field calls this only for a reference that is set. The result goes through refCast, so
    // a null result leaves the copied reference empty.
    virtual Object* Remap(Object* original) = 0;
};

// The functions cast the void pointers without a check, so they must be given the address of
// exactly the type the table was made for.
struct TypeOps {
    std::string (*name)();
    void (*read)(void* field, const Value& v, ReadContext& ctx);
    Value (*write)(const void* field, WriteContext& ctx);
    void (*copy)(void* dst, const void* src, CloneContext& ctx);
};

// The general template has no body, so reflecting a field of an unsupported type fails to compile.
// Enable exists for specialisations that match a whole family of types, such as all enums, through
// enable_if.
template <class T, class Enable = void>
struct TypeOpsFor;  // specialised per field type below

template <class T>
const TypeOps& typeOps() {
    // One table per type, built on first use and kept until the program ends, which is why a
    // FieldDesc can hold a plain pointer to it.
    static const TypeOps ops{&TypeOpsFor<T>::name, &TypeOpsFor<T>::read, &TypeOpsFor<T>::write,
                             &TypeOpsFor<T>::copy};
    return ops;
}

// Takes one of two forms: a field found by its offset, or a property reached through the three
// functions. Both forms set ops.
struct FieldDesc {
    std::string name;
    const TypeOps* ops = nullptr;
    std::ptrdiff_t offset = -1;  // -1 for a property with accessors
    std::function<void(void*, const Value&, ReadContext&)> readProperty;
    std::function<Value(const void*, WriteContext&)> writeProperty;
    std::function<void(void*, const void*, CloneContext&)> copyProperty;

    void Read(void* self, const Value& v, ReadContext& ctx) const;
    Value Write(const void* self, WriteContext& ctx) const;
    void Copy(void* dst, const void* src, CloneContext& ctx) const;
    // For plain fields only: a property's offset of -1 would give the byte before the object. self
    // must have been a pointer to the Describer's Self type before it became void*, because
    // offsets are measured from there.
    void* Address(void* self) const { return static_cast<char*>(self) + offset; }
};

enum class ArgKind { None, Int, Float, String, Bool };

struct MethodDesc {
    std::string name;
    ArgKind arg = ArgKind::None;
    // Takes a Value even when the method has no argument; the value is then ignored.
    std::function<void(void*, const Value&)> invoke;
};

// Each flag is a bit of its own so that they combine in TypeDesc::hooks: update and late update
// together are 1 | 4 = 5.
enum HookFlags : uint32_t {
    HookUpdate = 1,
    HookFixedUpdate = 2,
    HookLateUpdate = 4,
    HookStart = 8,
};

struct TypeDesc {
    std::string name;
    const TypeDesc* base = nullptr;
    std::vector<FieldDesc> fields;
    std::vector<MethodDesc> methods;
    Component* (*create)() = nullptr;  // null for abstract types and plain records
    uint32_t hooks = 0;

    bool IsA(std::string_view typeName) const;
    const FieldDesc* FindField(std::string_view n) const;
    const MethodDesc* FindMethod(std::string_view n) const;
};

namespace detail {
ArgKind argKindOf(const std::type_info& t);
int valueToInt(const Value& v);
float valueToFloat(const Value& v);
std::string valueToString(const Value& v);
bool valueToBool(const Value& v);

// Chooses the converter by the parameter type without const and reference, so a method taking
// const std::string& gets a temporary string that lives until the call returns. The size test in
// the last branch depends on D, so it fails only when an unsupported type is really used.
template <class A>
decltype(auto) argFromValue(const Value& v) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>) return valueToInt(v);
    else if constexpr (std::is_same_v<D, float>) return valueToFloat(v);
    else if constexpr (std::is_same_v<D, bool>) return valueToBool(v);
    else if constexpr (std::is_same_v<D, std::string>) return valueToString(v);
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(valueToInt(v));
    else static_assert(sizeof(D) == 0, "a reflected method takes no argument or one int, float, bool, string or enum");
}
template <class A>
ArgKind argKind() {
    using D = std::decay_t<A>;
    // Enums count as Int because argFromValue converts them through valueToInt. The two functions
    // must stay in step, or callers would be told of one kind while invoke converts to another.
    if constexpr (std::is_same_v<D, int> || std::is_enum_v<D>) return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else return ArgKind::String;
}
}  // namespace detail

// Builds a TypeDesc from a type's Reflect(visitor). `Self` is what the
// descriptor's self pointers point at: Component for components, the record
// type itself for plain records.
template <class Self>
class Describer {
public:
    // base must be the very object whose members are then passed to field, since offsets are the
    // distance between the two addresses.
    Describer(TypeDesc& desc, const Self* base) : desc_(desc), base_(reinterpret_cast<const char*>(base)) {}

    template <class F>
    void field(const char* name, F& f) {
        FieldDesc d;
        d.name = name;
        d.ops = &typeOps<F>();
        // Distance in bytes: with the object at 1000 and the field at 1016 the offset is 16, and
        // Address adds it to any other object of the same type.
        d.offset = reinterpret_cast<const char*>(&f) - base_;
        desc_.fields.push_back(std::move(d));
    }

    // A value reached through a getter and a setter, e.g. an enabled flag
    // whose change must run the enable hooks.
    template <class C, class T>
    void property(const char* name, T (C::*getter)() const, void (C::*setter)(T)) {
        using V = std::decay_t<T>;
        FieldDesc d;
        d.name = name;
        d.ops = &typeOps<V>();
        d.readProperty = [getter, setter](void* self, const Value& v, ReadContext& ctx) {
            // The cast goes through Self because the void pointer was made from a Self*. Casting
            // straight to C* would skip the address adjustment needed when Self is not at the
            // start of C.
            C* c = static_cast<C*>(static_cast<Self*>(self));
            // Starts from the present value, so parts that the reader leaves alone survive. If the
            // read throws, the setter is not reached and the object stays as it was.
            V tmp = (c->*getter)();
            typeOps<V>().read(&tmp, v, ctx);
            (c->*setter)(tmp);
        };
        d.writeProperty = [getter](const void* self, WriteContext& ctx) {
            const C* c = static_cast<const C*>(static_cast<const Self*>(self));
            V tmp = (c->*getter)();
            return typeOps<V>().write(&tmp, ctx);
        };
        d.copyProperty = [getter, setter](void* dst, const void* src, CloneContext& ctx) {
            const C* s = static_cast<const C*>(static_cast<const Self*>(src));
            C* t = static_cast<C*>(static_cast<Self*>(dst));
            V a = (s->*getter)();
            // b starts equal to a, and the type's copy then adapts it, for example by remapping a
            // reference. Going through the setter makes its side effects happen on the copy too.
            V b = a;
            typeOps<V>().copy(&b, &a, ctx);
            (t->*setter)(b);
        };
        desc_.fields.push_back(std::move(d));
    }

    // Accepts non-const member functions only, as a const one does not match the parameter's type.
    // A returned result is dropped.
    template <class R, class C, class... A>
    void method(const char* name, R (C::*m)(A...)) {
        static_assert(sizeof...(A) <= 1, "a reflected method takes at most one argument");
        MethodDesc d;
        d.name = name;
        // Without a parameter, arg keeps its default of None.
        if constexpr (sizeof...(A) == 1) d.arg = detail::argKind<A...>();
        d.invoke = [m](void* self, const Value& arg) {
            C* c = static_cast<C*>(static_cast<Self*>(self));
            if constexpr (sizeof...(A) == 0) {
                (void)arg;
                (c->*m)();
            } else {
                (c->*m)(detail::argFromValue<A...>(arg));
            }
        };
        desc_.methods.push_back(std::move(d));
    }

private:
    // Held by reference, so the descriptor must outlive the Describer.
    TypeDesc& desc_;
    const char* base_;
};

// ---- records with their own Reflect ----

template <class T>
concept ReflectedRecord = !std::is_base_of_v<Component, T> && requires(T& t, Describer<T>& d) { t.Reflect(d); };

// Builds the descriptor once, on first use. T must be default-constructible and have a TypeName.
template <class T>
const TypeDesc& recordDescOf() {
    static const TypeDesc desc = [] {
        TypeDesc d;
        d.name = T::TypeName;
        // Offsets can only be measured on a real object, so a temporary one is made for Reflect to
        // walk. It is gone afterwards; the descriptor keeps offsets, not addresses.
        auto tmp = std::make_unique<T>();
        Describer<T> v(d, tmp.get());
        tmp->Reflect(v);
        return d;
    }();
    return desc;
}

namespace detail {
void readRecord(const TypeDesc& desc, void* self, const Value& v, ReadContext& ctx);
Value writeRecord(const TypeDesc& desc, const void* self, WriteContext& ctx);
void copyRecord(const TypeDesc& desc, void* dst, const void* src, CloneContext& ctx);
[[noreturn]] void badValue(const std::string& expected, const Value& got);
// refCast casts the result to its type without another check, so this must return null or an
// object that pred accepted.
Object* findComponentIf(Object* owner, bool (*pred)(Object*));
}  // namespace detail

// The descriptor is fetched when an operation runs, not when the table is built. A record holding
// an array of its own type therefore does not re-enter recordDescOf while its descriptor is still
// being made.
template <class T>
struct TypeOpsFor<T, std::enable_if_t<ReflectedRecord<T>>> {
    static std::string name() { return T::TypeName; }
    static void read(void* f, const Value& v, ReadContext& c) { detail::readRecord(recordDescOf<T>(), f, v, c); }
    static Value write(const void* f, WriteContext& c) { return detail::writeRecord(recordDescOf<T>(), f, c); }
    static void copy(void* d, const void* s, CloneContext& c) { detail::copyRecord(recordDescOf<T>(), d, s, c); }
};

// ---- plain values (defined in Reflect.cpp) ----

#define TH_DECLARE_OPS(T)                                     \
    template <>                                               \
    struct TypeOpsFor<T> {                                    \
        static std::string name();                            \
        static void read(void*, const Value&, ReadContext&);  \
        static Value write(const void*, WriteContext&);       \
        static void copy(void* d, const void* s, CloneContext&) { *static_cast<T*>(d) = *static_cast<const T*>(s); } \
    };
// Copying any of these types is plain assignment; the clone context is not consulted.
TH_DECLARE_OPS(bool)
TH_DECLARE_OPS(int)
TH_DECLARE_OPS(unsigned)
TH_DECLARE_OPS(int64_t)
TH_DECLARE_OPS(uint8_t)
TH_DECLARE_OPS(float)
TH_DECLARE_OPS(double)
TH_DECLARE_OPS(std::string)
TH_DECLARE_OPS(Vector2)
TH_DECLARE_OPS(Vector3)
TH_DECLARE_OPS(Vector4)
TH_DECLARE_OPS(Quaternion)
TH_DECLARE_OPS(Color)
TH_DECLARE_OPS(Rect)
TH_DECLARE_OPS(Bounds)
TH_DECLARE_OPS(Value)
#undef TH_DECLARE_OPS

// ---- enumerations: by name when names are declared, else by number ----

template <class E>
struct EnumNames {
    // Selects the numeric path in the enum's read and write. TH_ENUM_NAMES must come before the
    // first use of the enum as a field, because a template cannot be specialised after it has been
    // instantiated.
    static constexpr bool defined = false;
};
// TH_ENUM_NAMES(CarType, "TimberHarvester", "LoggingTruck", ...) for enums numbered from 0.
#define TH_ENUM_NAMES(E, ...)                                                          \
    template <>                                                                        \
    struct th::EnumNames<E> {                                                          \
        static constexpr bool defined = true;                                          \
        static constexpr const char* names[] = {__VA_ARGS__};                          \
        static constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0])); \
    };

namespace detail {
// names is null and count is 0 for an enum without declared names.
int readEnum(const Value& v, const char* const* names, int count, const std::string& typeName);
Value writeEnum(int value, const char* const* names, int count);
}  // namespace detail

template <class E>
struct TypeOpsFor<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string name() { return "enum"; }
    static void read(void* f, const Value& v, ReadContext&) {
        if constexpr (EnumNames<E>::defined)
            *static_cast<E*>(f) = static_cast<E>(detail::readEnum(v, EnumNames<E>::names, EnumNames<E>::count, name()));
        else
            *static_cast<E*>(f) = static_cast<E>(detail::readEnum(v, nullptr, 0, name()));
    }
    static Value write(const void* f, WriteContext&) {
        int i = static_cast<int>(*static_cast<const E*>(f));
        if constexpr (EnumNames<E>::defined) return detail::writeEnum(i, EnumNames<E>::names, EnumNames<E>::count);
        else return detail::writeEnum(i, nullptr, 0);
    }
    static void copy(void* d, const void* s, CloneContext&) { *static_cast<E*>(d) = *static_cast<const E*>(s); }
};

// ---- arrays ----

template <class T>
struct TypeOpsFor<std::vector<T>> {
    // Nested arrays build the name step by step: a vector of vectors of an enum gives "array of
    // array of enum".
    static std::string name() { return "array of " + typeOps<T>().name(); }
    static void read(void* f, const Value& v, ReadContext& c) {
        if (!v.isArray()) detail::badValue("an array", v);
        auto& vec = *static_cast<std::vector<T>*>(f);
        // Clearing first makes every element start from its default instead of keeping old
        // content. The full size is set before any element is read because a Ref element hands out
        // its own address, which may be used later; growing the vector in between would move it.
        vec.clear();
        vec.resize(v.items().size());
        for (size_t i = 0; i < vec.size(); ++i) {
            // std::vector<bool> packs its elements into bits, so they have no address to pass to
            // the reader. A local bool stands in.
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                typeOps<bool>().read(&b, v.items()[i], c);
                vec[i] = b;
            } else {
                typeOps<T>().read(&vec[i], v.items()[i], c);
            }
        }
    }
    static Value write(const void* f, WriteContext& c) {
        const auto& vec = *static_cast<const std::vector<T>*>(f);
        Value a = Value::array();
        for (size_t i = 0; i < vec.size(); ++i) {
            // Packed bits again need a real bool whose address can be passed.
            if constexpr (std::is_same_v<T, bool>) {
                bool b = vec[i];
                a.push_back(typeOps<bool>().write(&b, c));
            } else {
                a.push_back(typeOps<T>().write(&vec[i], c));
            }
        }
        return a;
    }
    static void copy(void* d, const void* s, CloneContext& c) {
        auto& dv = *static_cast<std::vector<T>*>(d);
        const auto& sv = *static_cast<const std::vector<T>*>(s);
        // Sets the size and copies the plain content at once. The loop below then repeats each
        // element through its own copy, so that references inside arrays or records get remapped
        // instead of still pointing into the original hierarchy. Bools need no second pass.
        dv = sv;
        if constexpr (!std::is_same_v<T, bool>)
            for (size_t i = 0; i < sv.size(); ++i) typeOps<T>().copy(&dv[i], &sv[i], c);
    }
};

// ---- references to scene objects and components ----

// The object or component of type T that a reference written as `o` means:
// an object path names an object, and the field's type picks its component.
template <class T>
T* refCast(Object* o) {
    if (!o) return nullptr;
    // The exact object wins. Failing that, its owner is tried, then the owner's components, so a
    // path that names one component can still fill a field that wants another component of the
    // same object.
    if (T* t = dynamic_cast<T*>(o)) return t;
    Object* owner = o->ownerObject();
    if (!owner) return nullptr;
    if (T* t = dynamic_cast<T*>(owner)) return t;
    return static_cast<T*>(detail::findComponentIf(owner, [](Object* c) { return dynamic_cast<T*>(c) != nullptr; }));
}

// Used as the expected type in error messages; types without a TypeName are reported as "object".
template <class T>
constexpr const char* refTypeName() {
    if constexpr (requires { T::TypeName; }) return T::TypeName;
    else return "object";
}

template <class T>
struct TypeOpsFor<Ref<T>> {
    static std::string name() { return "reference"; }
    static void read(void* f, const Value& v, ReadContext& c) {
        auto* ref = static_cast<Ref<T>*>(f);
        if (v.isNull()) {
            ref->reset();
            return;
        }
        if (!v.isString()) detail::badValue("an object path or null", v);
        // The callback keeps the field's address and may run after read has returned, so the field
        // must not move or be destroyed before then. When it returns false the reference is left
        // unchanged.
        c.ResolveRef(v.asString(), [ref](Object* o) {
            T* t = refCast<T>(o);
            if (!t) return false;
            ref->reset(t);
            return true;
        }, refTypeName<T>());
    }
    static Value write(const void* f, WriteContext& c) { return c.RefToValue(static_cast<const Ref<T>*>(f)->get()); }
    // An empty source gives an empty copy without asking the context. Otherwise refCast picks the
    // T again from whatever Remap returns.
    static void copy(void* d, const void* s, CloneContext& c) {
        T* src = static_cast<const Ref<T>*>(s)->get();
        static_cast<Ref<T>*>(d)->reset(src ? refCast<T>(c.Remap(src)) : nullptr);
    }
};

// ---- assets ----

namespace detail {
// Must throw or otherwise not return: the asset reader relies on it to keep a null pointer from
// being stored.
[[noreturn]] void missingAsset(const std::string& path);
}

template <class T>
struct TypeOpsFor<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static std::string name() { return "asset path"; }
    static void read(void* f, const Value& v, ReadContext&) {
        auto* p = static_cast<std::shared_ptr<T>*>(f);
        if (v.isNull()) {
            p->reset();
            return;
        }
        if (!v.isString()) detail::badValue("an asset path or null", v);
        // Loads into a local first, so a failed load leaves the field's former asset in place.
        std::shared_ptr<T> a = T::Load(v.asString());
        if (!a) detail::missingAsset(v.asString());
        *p = std::move(a);
    }
    static Value write(const void* f, WriteContext&) {
        const auto& p = *static_cast<const std::shared_ptr<T>*>(f);
        if (!p) return Value();
        // Writes the path the asset carries, which is the form read loads from. The asset's
        // content is not written.
        return Value(p->path);
    }
    // Both fields then share one asset; a clone does not get its own.
    static void copy(void* d, const void* s, CloneContext&) {
        *static_cast<std::shared_ptr<T>*>(d) = *static_cast<const std::shared_ptr<T>*>(s);
    }
};

}  // namespace th
