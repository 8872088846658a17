vn_add_gtest(entry_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_test.cpp
  LIBS Qt6::Core
  LABELS e2e
  ENV "QT_QPA_PLATFORM=offscreen")
target_include_directories(entry_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR})
