# The guardian mode as a process, through its pipes.
add_library(vn_test_flaky_skylight MODULE ${CMAKE_CURRENT_LIST_DIR}/flaky_skylight.c)
target_link_libraries(vn_test_flaky_skylight PRIVATE ${CMAKE_DL_LIBS})
vn_add_gtest(test_guardian SOURCES ${CMAKE_CURRENT_LIST_DIR}/guardian_test.cpp LIBS vornacle_native)
target_compile_definitions(test_guardian PRIVATE VN_FLAKY_SKYLIGHT="$<TARGET_FILE:vn_test_flaky_skylight>")
add_dependencies(test_guardian vn_test_flaky_skylight)
