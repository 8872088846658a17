#pragma once
// An unbounded multi-producer channel between threads: a mutex, a condition
// variable and a queue. The channel closes when its last sender goes away, so a
// receiver blocked on it wakes up instead of waiting forever.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vn {

template <typename T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<T> queue;
        int senders = 0;
        bool receiverGone = false;
    };

public:
    enum class RecvStatus { Value, Timeout, Closed };

    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) { attach(); }
        Sender(const Sender& o) : state_(o.state_) { attach(); }
        Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
        Sender& operator=(Sender o) noexcept {
            std::swap(state_, o.state_);
            return *this;
        }
        ~Sender() { detach(); }

        // False when the receiver is gone: the value is dropped.
        bool send(T value) {
            if (!state_) return false;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->receiverGone) return false;
                state_->queue.push_back(std::move(value));
            }
            state_->ready.notify_one();
            return true;
        }
        void close() {
            detach();
            state_.reset();
        }

    private:
        void attach() {
            if (state_) {
                std::lock_guard lock(state_->mutex);
                ++state_->senders;
            }
        }
        void detach() {
            if (!state_) return;
            {
                std::lock_guard lock(state_->mutex);
                --state_->senders;
            }
            state_->ready.notify_all();
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        Receiver() = default;
        explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&& o) noexcept {
            release();
            state_ = std::move(o.state_);
            return *this;
        }
        ~Receiver() { release(); }

        std::optional<T> try_recv() {
            if (!state_) return std::nullopt;
            std::lock_guard lock(state_->mutex);
            if (state_->queue.empty()) return std::nullopt;
            T v = std::move(state_->queue.front());
            state_->queue.pop_front();
            return v;
        }

        // Waits up to `timeout` for a value. Closed means no value is queued and
        // no sender is left.
        RecvStatus recv_timeout(std::chrono::milliseconds timeout, T& out) {
            if (!state_) return RecvStatus::Closed;
            std::unique_lock lock(state_->mutex);
            state_->ready.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
            if (!state_->queue.empty()) {
                out = std::move(state_->queue.front());
                state_->queue.pop_front();
                return RecvStatus::Value;
            }
            return state_->senders == 0 ? RecvStatus::Closed : RecvStatus::Timeout;
        }

        bool closed() const {
            if (!state_) return true;
            std::lock_guard lock(state_->mutex);
            return state_->queue.empty() && state_->senders == 0;
        }

    private:
        void release() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiverGone = true;
            state_->queue.clear();
        }
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto s = std::make_shared<State>();
        return {Sender(s), Receiver(s)};
    }
};

}  // namespace vn
