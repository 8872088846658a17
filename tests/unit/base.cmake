# The owning handles shared by the core and the native library.
vn_add_gtest(handles_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/handles_test.cpp LIBS vornacle_standin LABELS unit)
# The sliced waits of the host, the observation and the receiver probe.
vn_add_gtest(slices_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/slices_test.cpp LIBS vornacle_base LABELS unit)
# The channel between threads that the checks' workers report through.
vn_add_gtest(channel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_test.cpp LIBS vornacle_base LABELS unit)
