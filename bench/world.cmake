# One marked post reaching listen-only taps in other processes: median
# post-to-callback latency and posts per second (run by hand, not a test).
add_executable(bench_world_post ${CMAKE_CURRENT_LIST_DIR}/world_post.cpp)
target_link_libraries(bench_world_post PRIVATE vornacle_standin)

# Time lost past the deadlines of the host, the observation and the listener
# check (run by hand, not a test): bench_timing [rounds].
add_executable(bench_timing ${CMAKE_CURRENT_LIST_DIR}/timing.cpp)
target_link_libraries(bench_timing PRIVATE vornacle_checks)
target_compile_definitions(bench_timing PRIVATE VORNACLE_BIN="$<TARGET_FILE:vornacle>"
  VORNACLE_WORLD_BIN="$<TARGET_FILE:vornacle-world>")
add_dependencies(bench_timing vornacle vornacle-world)
