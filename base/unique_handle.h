#pragma once
// A move-only owner of one handle, given back through Traits::close when the
// owner goes. Traits: none() (the empty value), valid(handle), close(handle).
#include <utility>

namespace vn {

template <typename Handle, typename Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return Traits::valid(handle_); }

    // Gives the handle up without closing it.
    Handle release() noexcept { return std::exchange(handle_, Traits::none()); }

    // Closes the handle held (if any) and takes `handle`.
    void reset(Handle handle = Traits::none()) noexcept {
        const Handle held = std::exchange(handle_, handle);
        if (Traits::valid(held)) Traits::close(held);
    }

private:
    Handle handle_ = Traits::none();
};

}  // namespace vn
