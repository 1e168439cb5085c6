/*
 * Converts between JSON text and the Value tree, and implements lookup, comparison and printing on
 * that tree. Parse first scans the raw text for excessive nesting, then lets
 * nlohmann::ordered_json read it and copies the result with fromJson; Dump goes the other way
 * through toJson. Both conversions recurse once per level, which is why the depth scan has to come
 * first. The ordered JSON type keeps object members in file order.
 */
#include "engine/scene/Value.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/base/Format.hpp"

namespace th {

using Json = nlohmann::ordered_json;

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}
Value Value::object() {
    Value v;
    v.kind_ = Kind::Object;
    return v;
}

// Counts elements or members; a string gives 0, not its length.
size_t Value::size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Object) return members_.size();
    return 0;
}

// Linear search in which the first match wins. A value that is not an object normally has no
// members and gives null. Adding a member may move the list, so don't hold the pointer across an
// insertion.
const Value* Value::find(std::string_view key) const {
    for (auto& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}
Value* Value::find(std::string_view key) {
    for (auto& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}
Value& Value::operator[](std::string_view key) {
    // Replaces any other kind, contents included, with an empty object. This lets v["a"]["b"] = 1
    // build both levels from a null value.
    if (kind_ != Kind::Object) *this = object();
    if (Value* v = find(key)) return *v;
    members_.push_back({std::string(key), Value()});
    return members_.back().value;
}

namespace {
Value fromJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return Value();
        case Json::value_t::boolean: return Value(j.get<bool>());
        case Json::value_t::number_integer: return Value(j.get<int64_t>());
        // The parser gives nonnegative integers this type, so 7 arrives here and -7 in the case
        // above.
        case Json::value_t::number_unsigned: return Value(static_cast<int64_t>(j.get<uint64_t>()));
        case Json::value_t::number_float: return Value(j.get<double>());
        case Json::value_t::string: return Value(j.get<std::string>());
        case Json::value_t::array: {
            Value a = Value::array();
            a.items().reserve(j.size());
            for (auto& e : j) a.push_back(fromJson(e));
            return a;
        }
        case Json::value_t::object: {
            Value o = Value::object();
            o.members().reserve(j.size());
            // Keys are already unique in the library's object, so members are appended without the
            // search operator[] would make.
            for (auto it = j.begin(); it != j.end(); ++it) o.members().push_back({it.key(), fromJson(it.value())});
            return o;
        }
        default: return Value();
    }
}
Json toJson(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Bool: return v.asBool();
        case Value::Kind::Number: {
            double d = v.asNumber();
            // Below 9.0e15 a double holds whole numbers exactly, so the value prints without a
            // fraction. Larger ones continue below as floating point.
            if (v.isInteger() && std::fabs(d) < 9.0e15) return static_cast<int64_t>(d);
            // JSON has no NaN or infinity, so these are written as null.
            if (!std::isfinite(d)) return nullptr;
            // Floats read from float fields print in their short form.
            float f = static_cast<float>(d);
            // A double that equals its float form is rewritten through the float's shortest text.
            // 0.1f is stored as 0.10000000149..., prints to buf as "0.1", and is read back as the
            // double 0.1.
            if (static_cast<double>(f) == d) {
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, f);
                double back = 0;
                std::from_chars(buf, r.ptr, back);
                return back;
            }
            return d;
        }
        case Value::Kind::String: return v.asString();
        case Value::Kind::Array: {
            Json a = Json::array();
            for (auto& e : v.items()) a.push_back(toJson(e));
            return a;
        }
        case Value::Kind::Object: {
            Json o = Json::object();
            for (auto& m : v.members()) o[m.key] = toJson(m.value);
            return o;
        }
    }
    return nullptr;
}
}  // namespace

namespace {
// Nested arrays and objects deeper than any file of ours, refused before
// reading: every step of reading and freeing a value goes one call deeper.
constexpr int kMaxDepth = 256;

// The line at which `text` nests deeper than kMaxDepth, or 0. Strings and
// comments are skipped, as the reader skips them.
size_t tooDeepAt(std::string_view text) {
    int depth = 0;
    size_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            // A backslash skips the next character, so an escaped quote does not end the string
            // and brackets inside strings are not counted.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // Steps back so the loop's own increment lands on the newline, which is then counted.
            --i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') ++line;
            ++i;
        } else if (c == '[' || c == '{') {
            // Level 256 is accepted; the 257th open bracket returns its line. Lines start at 1, so
            // 0 can mean "not too deep".
            if (++depth > kMaxDepth) return line;
        } else if (c == ']' || c == '}') {
            // An unmatched closer can make this negative; the parser then rejects the text.
            --depth;
        }
    }
    return 0;
}
}  // namespace

// The text "null" also gives a null value, and error is left untouched on success. To tell the two
// apart, pass a string that starts empty and check whether it was filled.
Value Value::Parse(std::string_view text, std::string* error) {
    if (size_t line = tooDeepAt(text)) {
        if (error) *error = "arrays and objects nest deeper than " + std::to_string(kMaxDepth) + " levels at line " +
                            std::to_string(line);
        return Value();
    }
    try {
        // No callback, exceptions on, comments ignored; the handler below turns a parse exception
        // into the null result.
        return fromJson(Json::parse(text.begin(), text.end(), nullptr, true, true));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return Value();
    }
}

// The library's default dump throws on strings that are not valid UTF-8, and nothing here catches
// it.
std::string Value::Dump(int indent) const { return toJson(*this).dump(indent); }

std::string Value::ToDisplayString() const {
    switch (kind_) {
        case Kind::Null: return "null";
        case Kind::Bool: return bool_ ? "true" : "false";
        case Kind::Number:
            // The integer flag picks the format, not whether the number happens to be whole.
            if (integer_) return std::to_string(static_cast<int64_t>(number_));
            return FormatDouble(number_);
        case Kind::String: return string_;
        // Arrays and objects print as one-line JSON, so strings inside them keep their quotes.
        default: return Dump();
    }
}

const char* Value::kindName() const {
    switch (kind_) {
        case Kind::Null: return "null";
        case Kind::Bool: return "a boolean";
        case Kind::Number: return "a number";
        case Kind::String: return "a string";
        case Kind::Array: return "an array";
        case Kind::Object: return "an object";
    }
    return "?";
}

// The integer flag is not compared, so Value(1) equals Value(1.0). NaN differs from itself, as
// with plain doubles.
bool Value::operator==(const Value& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Null: return true;
        case Kind::Bool: return bool_ == o.bool_;
        case Kind::Number: return number_ == o.number_;
        case Kind::String: return string_ == o.string_;
        case Kind::Array: return items_ == o.items_;
        case Kind::Object:
            // Members are compared position by position: the same keys and values in another order
            // are not equal.
            if (members_.size() != o.members_.size()) return false;
            for (size_t i = 0; i < members_.size(); ++i)
                if (members_[i].key != o.members_[i].key || members_[i].value != o.members_[i].value) return false;
            return true;
    }
    return false;
}

}  // namespace th
