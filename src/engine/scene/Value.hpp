/*
 * Holds one JSON-like value as a kind tag beside separate storage for each payload, with numbers
 * kept as double. Constructors set the tag and the matching field, and the rest stay at their
 * defaults. Accessors return their field without checking the tag, so callers test the kind first.
 * Arrays and objects nest by holding further Values, and copying one copies the whole tree.
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace th {

// A small JSON-shaped value: scene data, console arguments, settings.
// Object members keep their order.
class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    struct Member;

    // Defined below Member: a constructor must be able to destroy the member list.
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(int v);
    Value(int64_t v);
    Value(unsigned v);
    Value(float v);
    Value(double v);
    // Without this overload a string literal would convert to bool, which C++ prefers over
    // building a std::string. The pointer must not be null.
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();
    static Value array(std::vector<Value> items = {});
    static Value object();
    // Parses JSON text; on failure returns null and fills `error`.
    static Value Parse(std::string_view text, std::string* error = nullptr);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isInteger() const { return kind_ == Kind::Number && integer_; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    // No conversion takes place: asNumber() on the string "5" gives 0.
    bool asBool() const { return bool_; }
    double asNumber() const { return number_; }
    const std::string& asString() const { return string_; }
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }
    const std::vector<Member>& members() const { return members_; }
    std::vector<Member>& members() { return members_; }
    size_t size() const;

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Object member, added when missing.
    Value& operator[](std::string_view key);
    // Array elements only, with no bounds check.
    const Value& operator[](size_t i) const { return items_[i]; }
    // Does not change the kind, unlike operator[] with a key. Begin with array(): a null value
    // stays null, and size() and Dump() ignore the pushed items.
    void push_back(Value v) { items_.push_back(std::move(v)); }
    // v is taken by value, so it may come from a member of this same object even if adding the key
    // moves the list.
    void set(std::string_view key, Value v) { (*this)[key] = std::move(v); }

    // JSON text; indent < 0 gives one line.
    std::string Dump(int indent = -1) const;
    // A short human form: strings without quotes, numbers as the game prints them.
    std::string ToDisplayString() const;
    const char* kindName() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    // Set by the integer constructors; it affects printing but not equality. Value(3) dumps as 3,
    // Value(3.0) as 3.0.
    bool integer_ = false;
    std::string string_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

// Contains a Value by value, so it can only be completed once Value itself is.
struct Value::Member {
    std::string key;
    Value value;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : kind_(Kind::Bool), bool_(b) {}
inline Value::Value(int v) : kind_(Kind::Number), number_(v), integer_(true) {}
// Exact only up to 2^53 in magnitude: 9007199254740993 is stored as 9007199254740992.
inline Value::Value(int64_t v) : kind_(Kind::Number), number_(static_cast<double>(v)), integer_(true) {}
inline Value::Value(unsigned v) : kind_(Kind::Number), number_(v), integer_(true) {}
inline Value::Value(float v) : kind_(Kind::Number), number_(v) {}
inline Value::Value(double v) : kind_(Kind::Number), number_(v) {}
inline Value::Value(const char* s) : kind_(Kind::String), string_(s) {}
inline Value::Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
inline Value::Value(std::string_view s) : kind_(Kind::String), string_(s) {}
inline Value::Value(const Value&) = default;
// Moves the string and lists but copies the tag, so a moved-from array still reports Array.
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

}  // namespace th
