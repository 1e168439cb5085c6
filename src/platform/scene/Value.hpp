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

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : kind_(Kind::Bool), bool_(b) {}
    Value(int v) : kind_(Kind::Number), number_(v), integer_(true) {}
    Value(int64_t v) : kind_(Kind::Number), number_(static_cast<double>(v)), integer_(true) {}
    Value(unsigned v) : kind_(Kind::Number), number_(v), integer_(true) {}
    Value(float v) : kind_(Kind::Number), number_(v) {}
    Value(double v) : kind_(Kind::Number), number_(v) {}
    Value(const char* s) : kind_(Kind::String), string_(s) {}
    Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
    Value(std::string_view s) : kind_(Kind::String), string_(s) {}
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
    const Value& operator[](size_t i) const { return items_[i]; }
    void push_back(Value v) { items_.push_back(std::move(v)); }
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
    bool integer_ = false;
    std::string string_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

struct Value::Member {
    std::string key;
    Value value;
};

// Number formatting the way the game's log lines print them: shortest form
// that reads back the same ("0.5", "100", "1E+07" style avoided).
std::string FormatFloat(float v);
std::string FormatDouble(double v);

}  // namespace th
