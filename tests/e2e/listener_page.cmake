# The listener page on the UI thread, with real guardian children.
vn_add_gtest(test_listener_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_page_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/guardian_main.cpp LIBS vornacle_pages)
