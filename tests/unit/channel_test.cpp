// The channel between threads: values arrive once and in order from every
// copy of the sender; it closes when its last sender goes, only after what
// was queued is taken; a receiver blocked on it wakes at a send and at the
// close; a send after the receiver went is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "base/channel.h"

namespace vn {
namespace {

using namespace std::chrono_literals;
using IntChannel = Channel<int>;
using Status = IntChannel::RecvStatus;

// Only against a hang: a wait that reaches it fails the test.
constexpr auto kCeiling = 30s;

TEST(Channel, DeliversEveryValueOnceInOrderFromEveryCopyOfTheSender) {
    auto [sender, receiver] = IntChannel::make();
    IntChannel::Sender copy = sender;
    IntChannel::Sender assigned;
    assigned = copy;
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(copy.send(2));
    EXPECT_TRUE(assigned.send(3));
    int value = 0;
    EXPECT_EQ(receiver.recv_timeout(0ms, value), Status::Value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(receiver.try_recv(), 2);
    EXPECT_EQ(receiver.try_recv(), 3);
    EXPECT_EQ(receiver.try_recv(), std::nullopt);
    EXPECT_EQ(receiver.recv_timeout(0ms, value), Status::Timeout);
    EXPECT_FALSE(receiver.closed());
}

TEST(Channel, ClosesWhenItsLastSenderGoesOnceTheQueueIsTaken) {
    auto [sender, receiver] = IntChannel::make();
    IntChannel::Sender copy = sender;
    IntChannel::Sender moved = std::move(sender);  // the moved-from sender holds no share
    // NOLINTNEXTLINE(bugprone-use-after-move): what a moved-from sender does is the point
    EXPECT_FALSE(sender.send(9));
    ASSERT_TRUE(copy.send(7));
    copy.close();
    copy.close();  // a second close of the same sender leaves the others' shares alone
    EXPECT_FALSE(copy.send(8));
    int value = 0;
    EXPECT_FALSE(receiver.closed());
    { const IntChannel::Sender last = std::move(moved); }
    // Closed, but what was queued before comes first.
    EXPECT_FALSE(receiver.closed());
    EXPECT_EQ(receiver.recv_timeout(0ms, value), Status::Value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(receiver.recv_timeout(0ms, value), Status::Closed);
    EXPECT_TRUE(receiver.closed());
}

// The receiver waits on another thread; the pauses before the sender acts
// let it block first, and its outcome is the same if it has not. A wait that
// no one wakes still finds the value or the close at its timeout, so how long
// it took tells whether it was woken.
TEST(Channel, WakesABlockedReceiverAtASendAndAtTheClose) {
    struct Woken {
        Status status;
        int value;
        std::chrono::steady_clock::duration after;
    };
    auto [sender, receiver] = IntChannel::make();
    const auto wait = [&receiver = receiver] {
        const auto start = std::chrono::steady_clock::now();
        int value = 0;
        const Status status = receiver.recv_timeout(kCeiling, value);
        return Woken{status, value, std::chrono::steady_clock::now() - start};
    };
    std::promise<Woken> first;
    auto firstSeen = first.get_future();
    auto second = std::async(std::launch::async, [&] {
        first.set_value(wait());
        return wait();
    });
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(sender.send(5));
    const Woken bySend = firstSeen.get();
    EXPECT_EQ(bySend.status, Status::Value);
    EXPECT_EQ(bySend.value, 5);
    EXPECT_LT(bySend.after, kCeiling) << "the send did not wake the receiver";
    std::this_thread::sleep_for(50ms);
    sender.close();
    const Woken byClose = second.get();
    EXPECT_EQ(byClose.status, Status::Closed);
    EXPECT_LT(byClose.after, kCeiling) << "the close did not wake the receiver";
}

TEST(Channel, RefusesASendOnceTheReceiverIsGone) {
    auto [sender, receiver] = IntChannel::make();
    auto [other_sender, other_receiver] = IntChannel::make();
    ASSERT_TRUE(sender.send(1));
    // Taking another channel's receiver lets go of this one.
    receiver = std::move(other_receiver);
    EXPECT_FALSE(sender.send(2));
    EXPECT_TRUE(other_sender.send(3));
    EXPECT_EQ(receiver.try_recv(), 3);
    EXPECT_EQ(receiver.try_recv(), std::nullopt);

    const IntChannel::Receiver none;
    EXPECT_TRUE(none.closed());
}

}  // namespace
}  // namespace vn
