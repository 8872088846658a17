// The main of test programs that post key pairs in process, as the program
// does: like the program, such a test program is the stand-by child of its own
// posts. With "--post-key-pair GAP_MS KEY MARKER" it posts a first pair
// (marked MARKER - 1, without a gap), then one marked pair of KEY with GAP_MS
// between them and exits, so a test can end a poster between the key-down and
// the key-up of a pair that is not its first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/cf_ref.h"
#include "native/vornacle_native.h"
#include "standin/macos.h"

namespace {

int post_key_pair(char** argv) {
    const auto gap = uint32_t(std::strtoul(argv[2], nullptr, 10));
    const auto key = CGKeyCode(std::strtoul(argv[3], nullptr, 10));
    const int64_t marker = std::strtoll(argv[4], nullptr, 10);
    const vn::CFRef<CGEventSourceRef> source(CGEventSourceCreate(kCGEventSourceStatePrivate));
    const vn::CFRef<CGEventRef> down(CGEventCreateKeyboardEvent(source.get(), key, true));
    const vn::CFRef<CGEventRef> up(CGEventCreateKeyboardEvent(source.get(), key, false));
    CGEventSetIntegerValueField(down.get(), kCGEventSourceUserData, marker - 1);
    CGEventSetIntegerValueField(up.get(), kCGEventSourceUserData, marker - 1);
    if (vn_post_key_pair(down.get(), up.get(), 0) != 0) return 1;
    CGEventSetIntegerValueField(down.get(), kCGEventSourceUserData, marker);
    CGEventSetIntegerValueField(up.get(), kCGEventSourceUserData, marker);
    return vn_post_key_pair(down.get(), up.get(), gap);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
    if (argc == 5 && std::strcmp(argv[1], "--post-key-pair") == 0) return post_key_pair(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
