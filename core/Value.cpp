/*
 * Numeric views of Number and structural equality for Value. A Number answers every view from
 * whichever of its three fields its kind names, converting as needed. Value equality first matches
 * the variant kind. It then compares shared dictionaries and arrays by their contents rather than
 * by pointer, and everything else by the variant's own equality.
 */
#include "core/Value.h"

#include <cmath>
#include <limits>

namespace paneprobe {

std::int64_t Number::integerValue() const {
    switch (kind_) {
    case Kind::Integer:
        return i_;
    case Kind::Boolean:
        return b_ ? 1 : 0;
    case Kind::Double:
        break;
    }
    // NaN has to be caught before the range checks, since every comparison with it is false and
    // casting it to an integer is undefined.
    if (std::isnan(d_)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (d_ >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d_ < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // The cast truncates towards zero, so -2.7 gives -2.
    return static_cast<std::int64_t>(d_);
}

double Number::doubleValue() const {
    switch (kind_) {
    case Kind::Integer:
        return static_cast<double>(i_);
    case Kind::Boolean:
        return b_ ? 1.0 : 0.0;
    case Kind::Double:
        break;
    }
    return d_;
}

bool Number::boolValue() const {
    switch (kind_) {
    case Kind::Integer:
        return i_ != 0;
    case Kind::Boolean:
        return b_;
    case Kind::Double:
        break;
    }
    return d_ != 0.0;
}

bool Number::operator==(const Number& other) const {
    // Kinds are never mixed: integer 1 differs from boolean true and from real 1.0. Two NaN reals
    // also differ.
    if (kind_ != other.kind_) {
        return false;
    }
    switch (kind_) {
    case Kind::Integer:
        return i_ == other.i_;
    case Kind::Boolean:
        return b_ == other.b_;
    case Kind::Double:
        break;
    }
    return d_ == other.d_;
}

const Dictionary* Value::dictionary() const {
    auto p = std::get_if<std::shared_ptr<const Dictionary>>(&v_);
    return p ? p->get() : nullptr;
}

const Array* Value::array() const {
    auto p = std::get_if<std::shared_ptr<const Array>>(&v_);
    return p ? p->get() : nullptr;
}

bool Value::operator==(const Value& other) const {
    if (v_.index() != other.v_.index()) {
        return false;
    }
    if (auto d = dictionary()) {
        return *d == *other.dictionary();
    }
    if (auto a = array()) {
        return *a == *other.array();
    }
    return v_ == other.v_;
}

const Value* find(const Dictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

} // namespace paneprobe
