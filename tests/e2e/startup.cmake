# The real executable's start-up without a display and with a FIFO planted at
# the history path (the latter on an X server of its own).
vn_add_gtest(startup_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp LIBS Qt6::Core LABELS e2e)
