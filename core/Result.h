#pragma once

#include <utility>
#include <variant>

namespace paneprobe {

// Success with a value, or a failure value (which carries the user's
// sentence in its `message`). Result<std::monostate, E> stands for "nothing
// or a failure".
template <class T, class E> class Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(v_); }
    T& value() { return std::get<0>(v_); }
    const E& error() const { return std::get<1>(v_); }

    bool operator==(const Result&) const = default;

  private:
    template <std::size_t I, class A> Result(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}
    std::variant<T, E> v_;
};

} // namespace paneprobe
