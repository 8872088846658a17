# The real window driven with real X pointer and key events (needs xvfb-run).
vn_add_gtest(window_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_e2e_test.cpp
  LIBS vornacle_standin Qt6::Gui
  LABELS e2e
  LOCK x_display)
