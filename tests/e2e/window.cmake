# The real window driven with real X pointer and key events (needs xvfb-run).
vn_add_gtest(window_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_e2e_test.cpp
  LIBS Qt6::Core
  LABELS e2e
  LOCK x_display)
