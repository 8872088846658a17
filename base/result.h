#pragma once
// The one error convention of the program's C++ code. An operation that gives
// a value returns Result<T>; one that gives nothing returns Failure, empty on
// success. A failure is its text, shown as it is; where code must tell
// failures apart to choose what happens next, the failure is an Error<Code>:
// code compares the code, never the text, and the text is chosen once, with
// the code, where the failure arises.
#include <optional>
#include <string>
#include <utility>

namespace vn {

// Nothing on success, the failure's text otherwise. An alias, so that it
// compares as the optional it is; every function that returns one (or a
// CodedFailure) is declared [[nodiscard]], and Result is so as a type: a
// caller handles a failure, or ignores it in so many words ((void) with the
// reason beside it).
using Failure = std::optional<std::string>;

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
using CodedFailure = std::optional<Error<Code, Text>>;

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
