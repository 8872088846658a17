# What opening the Professional page and the app selection panel adds after
# the first frame, beside a bare Qt Quick window (run by hand, not a test):
# bench_pages [--rounds N]. The launcher gives it an X server, a D-Bus session
# and a runtime folder of its own, as bench_memory has.
# Building the target makes the launcher executable.
set(bench_pages_launcher ${CMAKE_CURRENT_BINARY_DIR}/bench_pages)
file(GENERATE OUTPUT ${bench_pages_launcher} CONTENT "#!/bin/sh
exec ${PROJECT_SOURCE_DIR}/tests/e2e/own_session.sh /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pages.py \\
  '$<TARGET_FILE:vornacle>' '$<TARGET_FILE:vornacle-world>' '$<TARGET_FILE:bench_bare_window>' \"$@\"
")
add_custom_target(bench_pages COMMAND chmod 755 ${bench_pages_launcher} VERBATIM)
add_dependencies(bench_pages vornacle vornacle-world bench_bare_window)
