# One marked post reaching listen-only taps in other processes: median
# post-to-callback latency and posts per second (run by hand, not a test).
add_executable(bench_world_post ${CMAKE_CURRENT_LIST_DIR}/world_post.cpp)
target_link_libraries(bench_world_post PRIVATE vornacle_standin)
