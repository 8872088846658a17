#pragma once
// A process as the checks name it to the user: the receiver probe's receivers
// and the global-listener check's findings alike.
#include <QString>
#include <cstdint>

namespace vn {

// One process named to the user.
struct ProcessRef {
    QString path;  // empty when it cannot be read
    uint32_t pid = 0;
    bool operator==(const ProcessRef&) const = default;
};

}  // namespace vn
