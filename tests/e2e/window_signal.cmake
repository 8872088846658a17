# End signals to the real window during a listener check, on an X server of its own.
vn_add_gtest(test_window_signal SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_signal_test.cpp
  LIBS vornacle_standin Qt6::Gui X11 LABELS e2e LOCK x_display)
