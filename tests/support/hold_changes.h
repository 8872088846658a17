#pragma once
// What can happen to a held program's taps while a guardian holds them off,
// and what every restore must leave: each tap switched off goes back on by
// itself while it is still there unchanged, and the restore is confirmed only
// when the program reads as it was listed. One table for the guardian, the
// application's restore after it and the check as a whole.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/world.h"
#include "tests/support/world_programs.h"

namespace vn::test_support {

struct HoldChange {
    const char* name;
    std::vector<std::string> taps;  // the program's taps when listed, in id order
    // Made while the taps are held off; `ids` are the listed taps' ids.
    std::function<void(pid_t owner, const std::vector<uint32_t>& ids)> make;
    // Each listed tap afterwards: on, off, or gone (nothing).
    std::vector<std::optional<bool>> after;
    bool confirmed;  // the restore is confirmed
};

inline const std::vector<HoldChange>& hold_changes() {
    static const std::vector<HoldChange> changes = {
        {"an active tap added",
         {"active:pass", "listen"},
         [](pid_t owner, const std::vector<uint32_t>&) { world::addTapTo(owner, tap("active:pass")); },
         {true, true},
         false},
        {"a listen-only tap added",
         {"active:pass", "listen"},
         [](pid_t owner, const std::vector<uint32_t>&) { world::addTapTo(owner, tap("listen")); },
         {true, true},
         false},
        {"one of two active taps removed",
         {"active:pass", "active:drop,at=hid"},
         [](pid_t, const std::vector<uint32_t>& ids) { world::closeTap(ids[1]); },
         {true, std::nullopt},
         false},
        {"one of two active taps changed",
         {"active:pass", "active:pass,at=hid"},
         [](pid_t, const std::vector<uint32_t>& ids) { world::setTapMask(ids[1], 0x400); },
         {true, false},
         false},
        {"nothing",
         {"active:pass", "active:drop,at=hid"},
         [](pid_t, const std::vector<uint32_t>&) {},
         {true, true},
         true},
    };
    return changes;
}

// The ids of the taps `owner` holds, in id order.
inline std::vector<uint32_t> tap_ids(pid_t owner) {
    std::vector<uint32_t> ids;
    for (const auto& [id, on] : tap_states(owner)) ids.push_back(id);
    return ids;
}

// The program's taps read as the change leaves them: each listed tap as
// `after` says, and a tap added in the hold on, as it was made.
inline void expect_taps_after(const HoldChange& change, pid_t owner, const std::vector<uint32_t>& listed) {
    auto states = tap_states(owner);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE("listed tap " + std::to_string(i));
        const auto it = states.find(listed[i]);
        const std::optional<bool> now = it == states.end() ? std::nullopt : std::optional<bool>(it->second);
        EXPECT_EQ(now, change.after[i]);
        if (it != states.end()) states.erase(it);
    }
    for (const auto& [id, on] : states) EXPECT_TRUE(on) << "added tap " << id;
}

}  // namespace vn::test_support
