# A guardian that ends on its own during a listener check, with real guardian children.
vn_add_gtest(test_guardian_end SOURCES ${CMAKE_CURRENT_LIST_DIR}/guardian_end_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/guardian_main.cpp LIBS vornacle_checks)
