# Resident memory of one window over many rounds of each action, driven over
# the accessibility bus (run by hand, not a test): bench_memory [--rounds N]
# [--warmup W] [ACTION...]. The launcher gives it a D-Bus session (its socket
# in the runtime folder, not in /tmp), an X server and a runtime folder of its
# own, as the accessibility tests have, so it shares no accessibility bus with
# a test that runs meanwhile. Building the target makes the launcher executable.
set(bench_memory_launcher ${CMAKE_CURRENT_BINARY_DIR}/bench_memory)
file(GENERATE OUTPUT ${bench_memory_launcher} CONTENT "#!/bin/sh
exec ${PROJECT_SOURCE_DIR}/tests/e2e/own_session.sh \\
  /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/memory.py '$<TARGET_FILE:vornacle>' '$<TARGET_FILE:vornacle-world>' \"$@\"
")
add_custom_target(bench_memory COMMAND chmod 755 ${bench_memory_launcher} VERBATIM)
add_dependencies(bench_memory vornacle vornacle-world)
