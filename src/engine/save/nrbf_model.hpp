#pragma once

// In-memory object graph of a .NET binary serialisation (MS-NRBF) stream.
//
// Every object lives in the Graph's arena and is named by an ObjectRef (its index), so shared
// references and cycles need no ownership tricks. Value types (structs, enums) are objects too,
// flagged valueType: the writer copies them inline wherever they are referenced from a
// class-typed slot, the way .NET does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace th::nrbf {

// Thrown for a stream that cannot be read and for a graph that cannot be written.
class Error : public std::runtime_error {
public:
    static constexpr std::size_t noOffset = static_cast<std::size_t>(-1);

    explicit Error(const std::string& message, std::size_t offset = noOffset);

    // Byte offset in the stream where reading failed, or noOffset.
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

// How deep inline records may nest (a struct inside a struct inside...). The writer refuses
// deeper graphs so that everything it writes reads back with the default limits.
inline constexpr std::size_t defaultMaxDepth = 64;

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

// Decimal travels as its invariant-culture text ("-12.50"); we never compute with it.
struct Decimal {
    std::string text = "0";
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

struct TimeSpan {
    std::int64_t ticks = 0;
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// The raw 64 bits as .NET stores them: ticks in the low 62, the DateTimeKind in the top two.
struct DateTime {
    std::uint64_t raw = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

struct ObjectRef {
    std::uint32_t index = 0;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// A member or array slot. Alternatives 1..15 are the primitives in PrimitiveType order, so
// that the variant index and the type code map onto each other.
using Value = std::variant<Null, bool, std::uint8_t, char16_t, Decimal, double, std::int16_t,
                           std::int32_t, std::int64_t, std::int8_t, float, TimeSpan, DateTime,
                           std::uint16_t, std::uint32_t, std::uint64_t, ObjectRef>;

// Element storage of a primitive array, one alternative per primitive in the same order.
using PrimitiveArrayData =
    std::variant<std::vector<bool>, std::vector<std::uint8_t>, std::vector<char16_t>,
                 std::vector<Decimal>, std::vector<double>, std::vector<std::int16_t>,
                 std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<std::int8_t>,
                 std::vector<float>, std::vector<TimeSpan>, std::vector<DateTime>,
                 std::vector<std::uint16_t>, std::vector<std::uint32_t>,
                 std::vector<std::uint64_t>>;

inline constexpr std::size_t primitiveCount = 15;

// 0-based position of a primitive among the 15 (code 4 is unused by the format).
constexpr std::size_t primitiveIndex(PrimitiveType type) {
    const auto code = static_cast<std::size_t>(type);
    return code < 5 ? code - 1 : code - 2;
}

constexpr PrimitiveType primitiveAt(std::size_t index) {
    return static_cast<PrimitiveType>(index < 3 ? index + 1 : index + 2);
}

// True for the codes the format defines for primitive values (17 Null and 18 String are not).
constexpr bool isPrimitiveCode(std::uint8_t code) {
    return code >= 1 && code <= 16 && code != 4;
}

namespace detail {
template <class T, class Variant, std::size_t I = 0>
constexpr std::size_t alternativeIndex() {
    if constexpr (I == std::variant_size_v<Variant>) {
        return I;
    } else if constexpr (std::is_same_v<T, std::variant_alternative_t<I, Variant>>) {
        return I;
    } else {
        return alternativeIndex<T, Variant, I + 1>();
    }
}
}  // namespace detail

// True for the C++ types that stand for a primitive (bool, std::int32_t, Decimal...).
template <class T>
inline constexpr bool isPrimitive =
    detail::alternativeIndex<T, Value>() >= 1 && detail::alternativeIndex<T, Value>() <= 15;

template <class T>
    requires isPrimitive<T>
inline constexpr PrimitiveType primitiveTypeOf = primitiveAt(detail::alternativeIndex<T, Value>() - 1);

// The primitive type a value holds, if it holds one.
std::optional<PrimitiveType> primitiveType(const Value& value);

const char* primitiveName(PrimitiveType type);

// BinaryTypeEnumeration: the declared type of a member or of array elements. The declared
// type, not the value, decides how a slot is encoded.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

struct MemberType {
    BinaryType kind = BinaryType::Object;
    PrimitiveType primitiveType = PrimitiveType::Int32;  // Primitive, PrimitiveArray
    std::string className;                               // SystemClass, Class
    std::string libraryName;                             // Class

    static MemberType primitive(PrimitiveType type);
    static MemberType string();
    static MemberType object();
    static MemberType systemClass(std::string name);
    static MemberType classType(std::string name, std::string library);
    static MemberType primitiveArray(PrimitiveType type);
    static MemberType stringArray();
    static MemberType objectArray();

    // Compares only the fields the kind uses.
    friend bool operator==(const MemberType& a, const MemberType& b);
};

struct Member {
    std::string name;
    MemberType type;
    friend bool operator==(const Member&, const Member&) = default;
};

// The metadata a class record carries; shared by every instance of the class.
struct ClassInfo {
    std::string name;
    std::string library;  // empty: a system class, written without a library record
    std::vector<Member> members;

    std::optional<std::size_t> indexOf(std::string_view member) const;
};

using ClassInfoPtr = std::shared_ptr<const ClassInfo>;

ClassInfoPtr makeClassInfo(std::string name, std::string library, std::vector<Member> members);

struct ClassObject {
    ClassInfoPtr info;
    // Written inline, copied into each class-typed slot that holds it. Read back as true for
    // a record with a negative id that nothing refers to by id, which is how .NET writes
    // structs and enums.
    bool valueType = false;
    std::vector<Value> values;  // one per member of info, in member order

    const std::string& className() const { return info->name; }
    const Value* find(std::string_view member) const;
    Value* find(std::string_view member);

    // The primitive member's value; throws Error when it is missing or of another type.
    template <class T>
        requires isPrimitive<T>
    T get(std::string_view member) const {
        const Value* value = find(member);
        if (value == nullptr) {
            throwMissing(member);
        }
        const T* typed = std::get_if<T>(value);
        if (typed == nullptr) {
            throwWrongType(member, primitiveName(primitiveTypeOf<T>));
        }
        return *typed;
    }

private:
    [[noreturn]] void throwMissing(std::string_view member) const;
    [[noreturn]] void throwWrongType(std::string_view member, const char* wanted) const;
};

enum class ArrayKind : std::uint8_t { Single, Jagged, Rectangular };

struct ArrayObject {
    ArrayKind kind = ArrayKind::Single;
    MemberType elementType;
    std::vector<std::int32_t> lengths;      // one per dimension
    std::vector<std::int32_t> lowerBounds;  // empty (all zero) or one per dimension
    std::vector<Value> elements;            // row-major
};

// A one-dimensional, zero-based array of a primitive type (byte[], int[]...).
struct PrimitiveArray {
    PrimitiveArrayData data;

    PrimitiveType type() const { return primitiveAt(data.index()); }
    std::size_t size() const;

    template <class T>
    const std::vector<T>* as() const {
        return std::get_if<std::vector<T>>(&data);
    }
    template <class T>
    std::vector<T>* as() {
        return std::get_if<std::vector<T>>(&data);
    }
};

struct StringObject {
    std::string value;  // UTF-8
};

using Object = std::variant<ClassObject, ArrayObject, PrimitiveArray, StringObject>;

class Graph {
public:
    ObjectRef add(Object object);
    ObjectRef addString(std::string text);
    ObjectRef addObject(ClassInfoPtr info, std::vector<Value> values);
    ObjectRef addStruct(ClassInfoPtr info, std::vector<Value> values);
    // A single-dimension, zero-based array.
    ObjectRef addArray(MemberType elementType, std::vector<Value> elements);

    template <class T>
        requires isPrimitive<T>
    ObjectRef addPrimitiveArray(std::vector<T> values) {
        return add(PrimitiveArray{PrimitiveArrayData(std::move(values))});
    }

    std::size_t size() const { return objects_.size(); }
    bool contains(ObjectRef ref) const { return ref.index < objects_.size(); }

    // Throws Error for a reference outside the graph.
    Object& operator[](ObjectRef ref);
    const Object& operator[](ObjectRef ref) const;

    // The object a value refers to, if it refers to one of type T (ClassObject, ArrayObject,
    // PrimitiveArray or StringObject); nullptr for null, primitives and other kinds.
    template <class T>
    const T* get(const Value& value) const {
        const ObjectRef* ref = std::get_if<ObjectRef>(&value);
        if (ref == nullptr || !contains(*ref)) {
            return nullptr;
        }
        return std::get_if<T>(&objects_[ref->index]);
    }
    template <class T>
    T* get(const Value& value) {
        return const_cast<T*>(std::as_const(*this).get<T>(value));
    }

    ObjectRef root;

private:
    std::vector<Object> objects_;
};

}  // namespace th::nrbf
