#pragma once
// The one error convention of the program's C++ code: a failure is a text.
// An operation that gives a value returns Result<T>; one that gives nothing
// returns Failure, empty on success.
#include <optional>
#include <string>
#include <utility>

namespace vn {

// Nothing on success, the failure's text otherwise.
using Failure = std::optional<std::string>;

// Either a value or a failure text.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result failure(std::string text) {  // NOLINT(performance-unnecessary-value-param): it is moved below
        Result r;
        r.error_ = std::move(text);
        return r;
    }
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const std::string& error() const { return error_; }

private:
    Result() = default;
    std::optional<T> value_;
    std::string error_;
};

}  // namespace vn
