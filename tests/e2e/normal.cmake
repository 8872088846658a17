# The whole program's start-up around the normal check's key monitor.
vn_add_gtest(normal_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/normal_e2e_test.cpp
  LIBS vornacle_standin Qt6::Core
  LABELS e2e)
