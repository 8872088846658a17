#pragma once
// What the tests of the global-listener check share: how a failing comparison
// shows a ListenerError, the candidates as the check lists them, and a check
// of ⌃⌥K.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "src/macos/filters.h"
#include "standin/Carbon.h"

namespace vn {

// A failing comparison shows the fault and its text.
inline void PrintTo(const ListenerError& error, std::ostream* out) {
    *out << "ListenerFault " << int(error.code) << " message " << int(error.message);
}

// A failing comparison of a failure shows what it holds, or that it holds none.
template <typename E>
void PrintTo(const FailureOf<E>& failure, std::ostream* out) {
    if (failure)
        *out << ::testing::PrintToString(*failure);
    else
        *out << "no failure";
}

namespace test_support {

inline constexpr uint16_t kK = 40;
inline constexpr uint32_t kCtrlOption = controlKey | optionKey;

// The candidates as the check lists them; throws when they cannot be read.
inline std::vector<CandidateEntry> listed_entries() {
    auto listed = list_candidates();
    if (!listed) throw std::runtime_error("the candidates cannot be listed");
    return std::move(*listed);
}

// A check of ⌃⌥K over `entries`.
inline ListenerCheckJob job_for(std::vector<CandidateEntry> entries, CancelFlag cancel) {
    return ListenerCheckJob{kCtrlOption, kK, QStringLiteral("K"), std::move(entries), std::move(cancel)};
}

}  // namespace test_support
}  // namespace vn
