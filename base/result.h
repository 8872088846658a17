#pragma once
// The one error convention of the program's C++ code. An operation that gives
// a value returns Result<T>; one that gives nothing returns Failure, empty on
// success. A failure is its text, shown as it is; where code must tell
// failures apart to choose what happens next, the failure is an Error<Code>:
// code compares the code, never the text, and the text is chosen once, with
// the code, where the failure arises.
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vn {

template <typename E>
class FailureOf;

namespace detail {
template <typename T>
inline constexpr bool kIsOptionalLike = false;
template <typename T>
inline constexpr bool kIsOptionalLike<std::optional<T>> = true;
template <typename E>
inline constexpr bool kIsOptionalLike<FailureOf<E>> = true;

// What a failure is made from: its error itself, or what makes one.
template <typename U, typename E>
concept MakesError = std::constructible_from<E, U> && !kIsOptionalLike<std::remove_cvref_t<U>> &&
                     !std::same_as<std::remove_cvref_t<U>, std::nullopt_t>;

// What a failure's error compares with, held in an optional or bare.
template <typename U, typename E>
concept ComparesWith = requires(const E& e, const U& u) {
    { e == u } -> std::convertible_to<bool>;
};
template <typename U, typename E>
concept ComparedValue = !kIsOptionalLike<U> && !std::same_as<U, std::nullopt_t> && ComparesWith<U, E>;
}  // namespace detail

// Nothing on success, the failure E otherwise. A type of its own, marked
// [[nodiscard]], so that no caller drops one unseen: a failure is handled, or
// ignored in so many words ((void) with the reason beside it). It holds an
// optional rather than being one, so that only its own comparisons apply: an
// empty failure equals std::nullopt, an empty optional and another empty
// failure, and a held one compares as what it holds.
template <typename E>
class [[nodiscard]] FailureOf {
public:
    // Implicit, as an optional's are: success is written std::nullopt or {},
    // a failure as its error (or its text).
    constexpr FailureOf() = default;
    constexpr FailureOf(std::nullopt_t) {}
    FailureOf(std::optional<E> error) : error_(std::move(error)) {}
    // Never takes a FailureOf (MakesError leaves it out): copies and moves
    // stay the implicit ones.
    template <detail::MakesError<E> U>
    FailureOf(U&& error)  // NOLINT(bugprone-forwarding-reference-overload)
        : error_(std::in_place, std::forward<U>(error)) {}

    bool has_value() const { return error_.has_value(); }
    explicit operator bool() const { return error_.has_value(); }
    E& operator*() & { return *error_; }
    const E& operator*() const& { return *error_; }
    E&& operator*() && { return std::move(*error_); }
    E* operator->() { return &*error_; }
    const E* operator->() const { return &*error_; }
    template <typename U>
    E value_or(U&& fallback) const {
        return error_.value_or(std::forward<U>(fallback));
    }

    friend bool operator==(const FailureOf& a, const FailureOf& b) { return a.error_ == b.error_; }
    friend bool operator==(const FailureOf& a, std::nullopt_t) { return !a.error_; }
    template <detail::ComparesWith<E> U>
    friend bool operator==(const FailureOf& a, const std::optional<U>& b) {
        return a.error_.has_value() == b.has_value() && (!b || *a.error_ == *b);
    }
    // Written out rather than left to the rewritten form, which std::optional's
    // own optional == value would win, comparing an empty optional unequal to
    // an empty failure.
    template <detail::ComparesWith<E> U>
    friend bool operator==(const std::optional<U>& b, const FailureOf& a) {
        return a == b;
    }
    template <detail::ComparedValue<E> U>
    friend bool operator==(const FailureOf& a, const U& value) {
        return a.error_.has_value() && *a.error_ == value;
    }

private:
    std::optional<E> error_;
};

// Nothing on success, the failure's text otherwise.
using Failure = FailureOf<std::string>;

// A failure that code tells apart by its code (an enumeration of one domain),
// with what is shown for it: its text, or the name of its message where the
// domain has one.
template <typename Code, typename Text = std::string>
struct Error {
    Code code;
    Text message;

    friend bool operator==(const Error& error, Code code) { return error.code == code; }
};

// Nothing on success, the coded failure otherwise.
template <typename Code, typename Text = std::string>
using CodedFailure = FailureOf<Error<Code, Text>>;

// Either a value or a failure: its text, or an Error<Code>.
template <typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result failure(E error) {  // NOLINT(performance-unnecessary-value-param): it is moved below
        Result r;
        r.error_ = std::move(error);
        return r;
    }
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const E& error() const { return error_; }

private:
    Result() = default;
    std::optional<T> value_;
    E error_;
};

}  // namespace vn
