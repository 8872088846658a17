# Whole-process start-up of the window under X: exec to first frame and
# resident memory, median of repeated runs (run by hand under xvfb-run).
find_package(X11 QUIET)
if(X11_FOUND)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
  target_link_libraries(bench_startup PRIVATE X11::X11)
  target_compile_definitions(bench_startup PRIVATE VORNACLE_BIN="$<TARGET_FILE:vornacle>")
  add_dependencies(bench_startup vornacle)
endif()
