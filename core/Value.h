#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace paneprobe {

class Value;

// Window-server dictionaries map text keys to values of any kind.
using Dictionary = std::map<std::string, Value, std::less<>>;
using Array = std::vector<Value>;

// A boxed platform number: it stores one kind and offers integer, double and
// Boolean views of it, the way the window server's number objects do.
class Number {
  public:
    enum class Kind { Integer, Double, Boolean };

    static Number integer(std::int64_t v) { return Number(Kind::Integer, v, 0.0, false); }
    static Number real(double v) { return Number(Kind::Double, 0, v, false); }
    static Number boolean(bool v) { return Number(Kind::Boolean, 0, 0.0, v); }

    Kind kind() const { return kind_; }
    // A fraction is truncated towards zero; NaN reads as 0 and values outside
    // the 64-bit range saturate.
    std::int64_t integerValue() const;
    double doubleValue() const;
    // Non-zero is true.
    bool boolValue() const;

    bool operator==(const Number& other) const;

  private:
    Number(Kind kind, std::int64_t i, double d, bool b) : kind_(kind), i_(i), d_(d), b_(b) {}
    Kind kind_;
    std::int64_t i_;
    double d_;
    bool b_;
};

// One value of a window-list dictionary. Native integer kinds are kept apart
// from the boxed Number because the readers treat them differently.
class Value {
  public:
    using Storage =
        std::variant<Number, std::int64_t, std::int32_t, std::uint32_t, double, float, bool, std::string,
                     std::shared_ptr<const Dictionary>, std::shared_ptr<const Array>>;

    Value(Number v) : v_(v) {}
    Value(std::int64_t v) : v_(v) {}
    Value(std::int32_t v) : v_(v) {}
    Value(std::uint32_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(bool v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Dictionary v) : v_(std::make_shared<const Dictionary>(std::move(v))) {}
    Value(Array v) : v_(std::make_shared<const Array>(std::move(v))) {}

    const Storage& storage() const { return v_; }

    const Number* number() const { return std::get_if<Number>(&v_); }
    const std::string* text() const { return std::get_if<std::string>(&v_); }
    const Dictionary* dictionary() const;
    const Array* array() const;
    template <class T> const T* get() const { return std::get_if<T>(&v_); }

    // Structural equality: same kind and same contents.
    bool operator==(const Value& other) const;

  private:
    Storage v_;
};

// Looks a key up; absent when the dictionary has no such key.
const Value* find(const Dictionary& dictionary, std::string_view key);

} // namespace paneprobe
