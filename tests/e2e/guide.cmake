# The usage guide of the real program driven with real pointer events (needs xvfb-run).
vn_add_gtest(guide_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/guide_e2e_test.cpp
  LIBS vornacle_standin Qt6::Gui
  LABELS e2e
  LOCK x_display)
target_compile_definitions(guide_e2e_tests PRIVATE VORNACLE_REPOSITORY_URL="${VORNACLE_REPOSITORY_URL}")
