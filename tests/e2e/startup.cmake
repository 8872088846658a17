# The real executable's start-up without a display, installed, and with a FIFO
# planted at the history path (the latter on an X server of its own).
vn_add_gtest(startup_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp LIBS Qt6::Core LABELS e2e)
target_compile_definitions(startup_e2e_tests PRIVATE VORNACLE_BUILD_DIR="${CMAKE_BINARY_DIR}"
  VORNACLE_CMAKE="${CMAKE_COMMAND}" VORNACLE_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}")
target_include_directories(startup_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR})
