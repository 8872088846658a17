#pragma once
// Stand-in for the system's request that its screen reader speak a text
// (AppKit's announcement request on a Mac). Nothing is spoken here: Orca
// hears the window's own notification nodes. Each request is recorded for
// the tests that check the window made it: one JSON line, {"text": …,
// "priority": "medium" | "high"}, appended to the file $VORNACLE_ANNOUNCEMENTS
// names, when set (a regular file of the caller's, made when missing).
// Nothing is recorded otherwise.
#include <string>
#include <string_view>

namespace vn::standin {

void requestAnnouncement(const std::string& text, std::string_view priority);

}  // namespace vn::standin
