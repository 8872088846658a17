# One marked post reaching listen-only taps in other processes: median
# post-to-callback latency and posts per second (run by hand, not a test).
add_executable(bench_world_post ${CMAKE_CURRENT_LIST_DIR}/world_post.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/own_environment.cpp)
target_include_directories(bench_world_post PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_world_post PRIVATE vornacle_standin)

# Time lost past the deadlines of the host, the observation and the listener
# check (run by hand, not a test): bench_timing [rounds].
# The executable links no toolkit, as the application's does not, for it is
# also the guardian of its checks; the benchmark is a library it loads.
add_library(bench_timing_body MODULE ${CMAKE_CURRENT_LIST_DIR}/timing.cpp)
target_link_libraries(bench_timing_body PRIVATE vornacle_checks)
target_compile_definitions(bench_timing_body PRIVATE VORNACLE_BIN="$<TARGET_FILE:vornacle>"
  VORNACLE_WORLD_BIN="$<TARGET_FILE:vornacle-world>")
set_target_properties(bench_timing_body PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(bench_timing_body PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
add_executable(bench_timing ${CMAKE_CURRENT_LIST_DIR}/timing_main.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/own_environment.cpp)
target_include_directories(bench_timing PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_timing PRIVATE vornacle_host ${CMAKE_DL_LIBS})
target_compile_definitions(bench_timing PRIVATE BENCH_TIMING_LIBRARY="$<TARGET_FILE:bench_timing_body>")
add_dependencies(bench_timing bench_timing_body vornacle vornacle-world)
