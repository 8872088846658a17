# The global-listener check with real guardian children.
vn_add_gtest(test_filters SOURCES ${CMAKE_CURRENT_LIST_DIR}/filters_test.cpp LIBS vornacle_core)
