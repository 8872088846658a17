#pragma once
// Temporary files and folders of tests and benchmarks, under TMPDIR when it is
// set (as a run given a folder of its own sets it), else under /tmp.
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace vn::test_support {

// The folder temporary files go in.
inline std::string temp_root() {
    const char* set = std::getenv("TMPDIR");
    std::string root = set && *set ? set : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// A name pattern for mkstemp or mkdtemp: <root>/<prefix>-XXXXXX.
inline std::string temp_pattern(std::string_view prefix) { return temp_root() + "/" + std::string(prefix) + "-XXXXXX"; }

// A new folder (0700) named after `prefix`; throws when it cannot be made.
inline std::string make_temp_folder(std::string_view prefix) {
    std::string pattern = temp_pattern(prefix);
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    return pattern;
}

}  // namespace vn::test_support
