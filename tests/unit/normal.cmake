# The normal check, the receiver probe and the core's window handlers.
vn_add_gtest(normal_unit_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/normal_capture_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/normal_probe_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/normal_handlers_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/key_guard_main.cpp
  LIBS vornacle_pages
  LABELS unit)
target_include_directories(normal_unit_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
