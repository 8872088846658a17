// Part of every GoogleTest program: its environment is set before any test runs.
#include "tests/support/own_environment.h"

namespace {
[[maybe_unused]] const bool kSet = [] {
    vn::test_support::keep_to_own_environment();
    return true;
}();
}  // namespace
