# The native event-tap library.
vn_add_gtest(test_native_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_records_test.cpp LIBS vornacle_native)
vn_add_gtest(test_native_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_events_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/key_guard_main.cpp LIBS vornacle_native)
