/*
 * Converts reflected fields to and from Value trees and copies them between objects. Reading a
 * record finds the descriptor of each member, which hands the value to the type's read function or
 * to a property accessor; writing and copying run through the descriptor's field list the same
 * way. The type readers check kind, length and range and throw ReadError, and readRecord puts the
 * field's name in front as the error passes. The valueTo functions are the lenient counterpart:
 * they convert what they can and otherwise fall back to a default.
 */
#include "engine/scene/Reflect.hpp"

#include <cmath>
#include <cstdlib>

namespace th {

namespace detail {

// Throws in every case, so readers use it as a guard and go straight on to the value after it.
// Strings are quoted in the message and other kinds dumped.
void badValue(const std::string& expected, const Value& got) {
    throw ReadError("expected " + expected + ", got " + (got.isString() ? "\"" + got.asString() + "\"" : got.Dump()));
}
void missingAsset(const std::string& path) { throw ReadError("asset \"" + path + "\" not found or not readable"); }

// Fractions are cut towards zero, so 2.9 gives 2. Text that does not begin with a number gives 0,
// as do null, arrays and objects.
int valueToInt(const Value& v) {
    if (v.isNumber()) return static_cast<int>(v.asNumber());
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isString()) return std::atoi(v.asString().c_str());
    return 0;
}
float valueToFloat(const Value& v) {
    if (v.isNumber()) return static_cast<float>(v.asNumber());
    if (v.isString()) return std::strtof(v.asString().c_str(), nullptr);
    return 0;
}
std::string valueToString(const Value& v) { return v.isString() ? v.asString() : (v.isNull() ? "" : v.ToDisplayString()); }
bool valueToBool(const Value& v) {
    if (v.isBool()) return v.asBool();
    if (v.isNumber()) return v.asNumber() != 0;
    // Text counts as true only in these three spellings: "2" is false, although the number 2 is
    // true.
    if (v.isString()) return v.asString() == "true" || v.asString() == "True" || v.asString() == "1";
    return false;
}

// Fields that `v` does not mention keep their present value. Members are stored one by one, so
// when one fails, those before it have already changed.
void readRecord(const TypeDesc& desc, void* self, const Value& v, ReadContext& ctx) {
    if (!v.isObject()) badValue("an object with the fields of " + desc.name, v);
    for (auto& m : v.members()) {
        const FieldDesc* f = desc.FindField(m.key);
        if (!f) throw ReadError("unknown field \"" + m.key + "\" of " + desc.name);
        try {
            f->Read(self, m.value, ctx);
        } catch (const ReadError& e) {
            // Each record level adds its key, so an error inside nested records reads as a path,
            // such as "size: x: expected a number, got true".
            throw ReadError(m.key + ": " + e.what());
        }
    }
}
Value writeRecord(const TypeDesc& desc, const void* self, WriteContext& ctx) {
    Value o = Value::object();
    // Every field is written, including those that still hold their default.
    for (auto& f : desc.fields) o.members().push_back({f.name, f.Write(self, ctx)});
    return o;
}
void copyRecord(const TypeDesc& desc, void* dst, const void* src, CloneContext& ctx) {
    for (auto& f : desc.fields) f.Copy(dst, src, ctx);
}

int readEnum(const Value& v, const char* const* names, int count, const std::string& typeName) {
    // A number is taken as it is, without a look at `count`. writeEnum returns values outside the
    // name table as numbers, so they survive being written and read again.
    if (v.isNumber()) return static_cast<int>(v.asNumber());
    if (v.isString()) {
        for (int i = 0; i < count; ++i)
            if (v.asString() == names[i]) return i;
        // The message lists the accepted names, for example "Rde" is not a value of Tint (Red,
        // Green).
        std::string list;
        for (int i = 0; i < count; ++i) list += (i ? ", " : "") + std::string(names[i]);
        throw ReadError("\"" + v.asString() + "\" is not a value of " + typeName + (count ? " (" + list + ")" : ""));
    }
    badValue("an enumeration name or number", v);
}
Value writeEnum(int value, const char* const* names, int count) {
    if (value >= 0 && value < count) return Value(names[value]);
    return Value(value);
}
}  // namespace detail

// ---- field descriptors ----

void FieldDesc::Read(void* self, const Value& v, ReadContext& ctx) const {
    // An offset of 0 or more means the field is memory inside the object, handled by its type's
    // ops; a negative one marks a property, which goes through its own functions. Write and Copy
    // choose the same way.
    if (offset >= 0) ops->read(Address(self), v, ctx);
    else readProperty(self, v, ctx);
}
Value FieldDesc::Write(const void* self, WriteContext& ctx) const {
    if (offset >= 0) return ops->write(static_cast<const char*>(self) + offset, ctx);
    return writeProperty(self, ctx);
}
// One offset serves both objects, so `dst` and `src` must both have the layout this descriptor was
// made for.
void FieldDesc::Copy(void* dst, const void* src, CloneContext& ctx) const {
    if (offset >= 0) ops->copy(Address(dst), static_cast<const char*>(src) + offset, ctx);
    else copyProperty(dst, src, ctx);
}

// The search starts at the type itself, so a type is also its own kind, and ends where a type has
// no base.
bool TypeDesc::IsA(std::string_view typeName) const {
    for (const TypeDesc* t = this; t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}
// The result points into `fields`, so it must not be kept across a change to that list.
const FieldDesc* TypeDesc::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const MethodDesc* TypeDesc::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// ---- plain values ----

namespace {
double number(const Value& v) {
    if (!v.isNumber()) detail::badValue("a number", v);
    return v.asNumber();
}
// The length has to match exactly, because `out` has room for n floats and a shorter list would
// leave some unset. Elements are stored as they are checked, so an error at the third leaves the
// first two written.
void readFloats(const Value& v, float* out, size_t n, const char* what) {
    if (!v.isArray() || v.items().size() != n) detail::badValue(what, v);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(number(v.items()[i]));
}
Value floats(std::initializer_list<float> fs) {
    Value a = Value::array();
    for (float f : fs) a.push_back(Value(f));
    return a;
}
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The names are not always the C++ spelling: unsigned is "uint", int64_t is "long", uint8_t is
// "byte" and Quaternion is "rotation".
#define TH_OPS_NAME(T, N) \
    std::string TypeOpsFor<T>::name() { return N; }

TH_OPS_NAME(bool, "bool")
void TypeOpsFor<bool>::read(void* f, const Value& v, ReadContext&) {
    if (!v.isBool()) detail::badValue("true or false", v);
    *static_cast<bool*>(f) = v.asBool();
}
Value TypeOpsFor<bool>::write(const void* f, WriteContext&) { return Value(*static_cast<const bool*>(f)); }

// The value is checked while still a double, since casting one that does not fit the integer type
// is undefined. For a byte, 255 passes while 256, -1 and 1.5 are refused.
template <class I>
static void readInteger(void* f, const Value& v, double lo, double hi) {
    double d = number(v);
    // NaN differs from itself and so fails the first test; infinity fails the range.
    if (d != std::floor(d) || d < lo || d > hi) detail::badValue("a whole number in range", v);
    *static_cast<I*>(f) = static_cast<I>(d);
}
TH_OPS_NAME(int, "int")
void TypeOpsFor<int>::read(void* f, const Value& v, ReadContext&) { readInteger<int>(f, v, -2147483648.0, 2147483647.0); }
Value TypeOpsFor<int>::write(const void* f, WriteContext&) { return Value(*static_cast<const int*>(f)); }
TH_OPS_NAME(unsigned, "uint")
void TypeOpsFor<unsigned>::read(void* f, const Value& v, ReadContext&) { readInteger<unsigned>(f, v, 0, 4294967295.0); }
Value TypeOpsFor<unsigned>::write(const void* f, WriteContext&) { return Value(*static_cast<const unsigned*>(f)); }
// The limits lie a little inside the real range of about 9.22e18. The largest int64_t has no exact
// double and would round up to a value the cast cannot hold.
TH_OPS_NAME(int64_t, "long")
void TypeOpsFor<int64_t>::read(void* f, const Value& v, ReadContext&) { readInteger<int64_t>(f, v, -9.0e18, 9.0e18); }
Value TypeOpsFor<int64_t>::write(const void* f, WriteContext&) { return Value(*static_cast<const int64_t*>(f)); }
TH_OPS_NAME(uint8_t, "byte")
void TypeOpsFor<uint8_t>::read(void* f, const Value& v, ReadContext&) { readInteger<uint8_t>(f, v, 0, 255); }
// Widened to int so that the byte reaches Value as a number and not as a character type.
Value TypeOpsFor<uint8_t>::write(const void* f, WriteContext&) { return Value(static_cast<int>(*static_cast<const uint8_t*>(f))); }

TH_OPS_NAME(float, "float")
void TypeOpsFor<float>::read(void* f, const Value& v, ReadContext&) { *static_cast<float*>(f) = static_cast<float>(number(v)); }
Value TypeOpsFor<float>::write(const void* f, WriteContext&) { return Value(*static_cast<const float*>(f)); }
TH_OPS_NAME(double, "double")
void TypeOpsFor<double>::read(void* f, const Value& v, ReadContext&) { *static_cast<double*>(f) = number(v); }
Value TypeOpsFor<double>::write(const void* f, WriteContext&) { return Value(*static_cast<const double*>(f)); }

TH_OPS_NAME(std::string, "string")
void TypeOpsFor<std::string>::read(void* f, const Value& v, ReadContext&) {
    if (!v.isString()) detail::badValue("a string", v);
    *static_cast<std::string*>(f) = v.asString();
}
Value TypeOpsFor<std::string>::write(const void* f, WriteContext&) { return Value(*static_cast<const std::string*>(f)); }

TH_OPS_NAME(Vector2, "Vector2")
void TypeOpsFor<Vector2>::read(void* f, const Value& v, ReadContext&) {
    // Writes through the address of the first member, so x and y must be neighbouring floats in
    // this order. The other vector, quaternion, colour and rect readers rely on the same kind of
    // layout.
    readFloats(v, &static_cast<Vector2*>(f)->x, 2, "[x, y]");
}
Value TypeOpsFor<Vector2>::write(const void* f, WriteContext&) {
    auto& p = *static_cast<const Vector2*>(f);
    return floats({p.x, p.y});
}
TH_OPS_NAME(Vector3, "Vector3")
void TypeOpsFor<Vector3>::read(void* f, const Value& v, ReadContext&) {
    readFloats(v, &static_cast<Vector3*>(f)->x, 3, "[x, y, z]");
}
Value TypeOpsFor<Vector3>::write(const void* f, WriteContext&) {
    auto& p = *static_cast<const Vector3*>(f);
    return floats({p.x, p.y, p.z});
}
TH_OPS_NAME(Vector4, "Vector4")
void TypeOpsFor<Vector4>::read(void* f, const Value& v, ReadContext&) {
    readFloats(v, &static_cast<Vector4*>(f)->x, 4, "[x, y, z, w]");
}
Value TypeOpsFor<Vector4>::write(const void* f, WriteContext&) {
    auto& p = *static_cast<const Vector4*>(f);
    return floats({p.x, p.y, p.z, p.w});
}
// Euler degrees [x, y, z] when written by hand; [x, y, z, w] as written back.
TH_OPS_NAME(Quaternion, "rotation")
void TypeOpsFor<Quaternion>::read(void* f, const Value& v, ReadContext&) {
    auto* q = static_cast<Quaternion*>(f);
    // The length alone tells the two forms apart: three numbers are angles, four a quaternion.
    if (v.isArray() && v.items().size() == 3) {
        float e[3];
        readFloats(v, e, 3, "[x, y, z] degrees");
        *q = Quaternion::Euler(e[0], e[1], e[2]);
    } else {
        // Anything but three or four numbers ends in this error. Four are scaled to unit length,
        // so [0, 0, 0, 2] is stored as [0, 0, 0, 1].
        readFloats(v, &q->x, 4, "[x, y, z] degrees or a quaternion [x, y, z, w]");
        *q = q->normalized();
    }
}
Value TypeOpsFor<Quaternion>::write(const void* f, WriteContext&) {
    auto& q = *static_cast<const Quaternion*>(f);
    // Writing all four components avoids a detour through Euler angles when the value is read
    // again.
    return floats({q.x, q.y, q.z, q.w});
}
// [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
TH_OPS_NAME(Color, "Color")
void TypeOpsFor<Color>::read(void* f, const Value& v, ReadContext&) {
    auto* c = static_cast<Color*>(f);
    if (v.isString()) {
        const std::string& s = v.asString();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') detail::badValue("a colour \"#rrggbb\"", v);
        // Alpha starts at 255, so the seven-character form comes out opaque.
        int ch[4] = {0, 0, 0, 255};
        // Each step reads the two digits after position i. "#ff8000" gives ff = 255 at i = 0, 80 =
        // 8 * 16 + 0 = 128 at i = 2 and 0 at i = 4; nine characters add a step for alpha.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) detail::badValue("a colour \"#rrggbb\"", v);
            ch[i / 2] = hi * 16 + lo;
        }
        *c = Color::Rgb(ch[0], ch[1], ch[2], ch[3]);
        return;
    }
    if (v.isArray() && v.items().size() == 3) {
        readFloats(v, &c->r, 3, "[r, g, b]");
        // Set here because the field may still hold an alpha from before.
        c->a = 1;
        return;
    }
    readFloats(v, &c->r, 4, "[r, g, b, a] or \"#rrggbb\"");
}
Value TypeOpsFor<Color>::write(const void* f, WriteContext&) {
    auto& c = *static_cast<const Color*>(f);
    return floats({c.r, c.g, c.b, c.a});
}
TH_OPS_NAME(Rect, "Rect")
void TypeOpsFor<Rect>::read(void* f, const Value& v, ReadContext&) {
    readFloats(v, &static_cast<Rect*>(f)->x, 4, "[x, y, width, height]");
}
Value TypeOpsFor<Rect>::write(const void* f, WriteContext&) {
    auto& r = *static_cast<const Rect*>(f);
    return floats({r.x, r.y, r.width, r.height});
}
TH_OPS_NAME(Bounds, "Bounds")
void TypeOpsFor<Bounds>::read(void* f, const Value& v, ReadContext&) {
    // Read into a local array first, so a bad element leaves the old bounds whole. The order,
    // centre and then size, is the one write uses.
    float b[6];
    readFloats(v, b, 6, "[cx, cy, cz, sx, sy, sz]");
    *static_cast<Bounds*>(f) = Bounds({b[0], b[1], b[2]}, {b[3], b[4], b[5]});
}
Value TypeOpsFor<Bounds>::write(const void* f, WriteContext&) {
    auto& b = *static_cast<const Bounds*>(f);
    Vector3 s = b.size();
    return floats({b.center.x, b.center.y, b.center.z, s.x, s.y, s.z});
}
// Accepts any kind of value unchecked, so its shape is for the code that uses the field to test.
TH_OPS_NAME(Value, "value")
void TypeOpsFor<Value>::read(void* f, const Value& v, ReadContext&) { *static_cast<Value*>(f) = v; }
Value TypeOpsFor<Value>::write(const void* f, WriteContext&) { return *static_cast<const Value*>(f); }

}  // namespace th
