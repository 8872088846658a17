# The global-listener check with real guardian children, and the native records it reads.
vn_add_gtest(test_filters SOURCES ${CMAKE_CURRENT_LIST_DIR}/filters_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/guardian_main.cpp LIBS vornacle_pages)
# Closing the real window during a check, on an X server of its own.
vn_add_gtest(test_filters_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/filters_window_test.cpp
  LIBS vornacle_standin Qt6::Gui X11 LABELS e2e LOCK x_display)
