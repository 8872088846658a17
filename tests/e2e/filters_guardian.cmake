# The listener check's guardian children, started, released and restored after.
vn_add_gtest(test_filters_guardian SOURCES ${CMAKE_CURRENT_LIST_DIR}/filters_guardian_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/guardian_main.cpp LIBS vornacle_checks)
