#pragma once
// Facts about the running program that each system answers its own way.
#include <sys/types.h>

#include <string>

namespace vn::platform {

// The full path of the running executable; empty when it cannot be found.
std::string own_executable_path();

// Has `signal` sent to this process as soon as the thread that started it
// ends. A child mode that must act when its application dies learns of the
// death this way: the application's descriptors (and so the end of the
// child's input) close only once its last thread has gone, which a killed
// process on a busy machine can take seconds to reach.
void signal_when_parent_ends(int signal);

// The system's own watch behind signal_when_parent_ends: `signal` once the
// parent `parent` ends; what it does for a parent already gone is not relied
// on. 0 once the watch began, else the error the system refused it with.
int watch_parent_end(pid_t parent, int signal);

// Gives the heap's free memory back to the system, so that what a burst of
// work allocated and freed (a window's start-up) stops counting as resident.
void release_free_heap();

}  // namespace vn::platform
