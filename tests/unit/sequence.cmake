# The sequence engine's plan, host wire, history file and page handlers.
vn_add_gtest(sequence_unit_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sequence_plan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequence_history_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequence_page_test.cpp
  LIBS vornacle_pages
  LABELS unit
  ENV QT_QPA_PLATFORM=offscreen)
