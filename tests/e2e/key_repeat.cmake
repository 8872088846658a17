# A key held down across the start of the normal check, on an X server of its own.
vn_add_gtest(key_repeat_window_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_repeat_window_test.cpp
  LIBS vornacle_standin Qt6::Gui X11 LABELS e2e)
