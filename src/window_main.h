#pragma once
// The windowed mode's entry point, exported by the window library that the
// executable loads with dlopen (the name is what it looks up).

namespace vn {
using WindowEntry = int(int argc, char** argv);
inline constexpr char kWindowEntryName[] = "vn_run_window";
}  // namespace vn

// Runs the window until it is closed; the process's exit status.
extern "C" __attribute__((visibility("default"))) int vn_run_window(int argc, char** argv);
