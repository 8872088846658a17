# Key press to the normal check's verdict on screen against a bare Qt Quick
# window's key to text, on an X server of its own (run by hand, not a test):
# bench_key_verdict [rounds] [presses].
find_package(X11 QUIET)
if(X11_FOUND AND X11_xcb_FOUND)
  add_executable(bench_key_verdict ${CMAKE_CURRENT_LIST_DIR}/key_verdict.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/own_environment.cpp)
  target_include_directories(bench_key_verdict PRIVATE ${PROJECT_SOURCE_DIR})
  # Qt Core only for the test support's X server.
  target_link_libraries(bench_key_verdict PRIVATE X11::X11 X11::xcb Qt6::Core)
  target_compile_definitions(bench_key_verdict PRIVATE VORNACLE_BIN="$<TARGET_FILE:vornacle>"
    BARE_BIN="$<TARGET_FILE:bench_bare_window>" WORLD_BIN="$<TARGET_FILE:vornacle-world>")
  add_dependencies(bench_key_verdict vornacle bench_bare_window vornacle-world)
endif()
