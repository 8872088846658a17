# The sequence host and the runner as processes, against fresh worlds.
add_executable(sequence_fake_host ${CMAKE_CURRENT_LIST_DIR}/sequence_fake_host.cpp)
target_link_libraries(sequence_fake_host PRIVATE vornacle_host)

vn_add_gtest(sequence_host_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequence_host_test.cpp
  LIBS vornacle_pages
  LABELS e2e)

vn_add_gtest(sequence_runner_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequence_runner_test.cpp
  LIBS vornacle_pages
  LABELS e2e)
target_compile_definitions(sequence_runner_tests PRIVATE SEQUENCE_FAKE_HOST="$<TARGET_FILE:sequence_fake_host>")
add_dependencies(sequence_runner_tests sequence_fake_host)

vn_add_gtest(sequence_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequence_window_test.cpp
  LIBS vornacle_pages
  LABELS e2e
  LOCK x_display)

# The Professional page of the real program driven with real pointer events (needs xvfb-run).
vn_add_gtest(sequence_workspace_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequence_workspace_e2e_test.cpp
  LIBS vornacle_pages Qt6::Gui
  LABELS e2e
  LOCK x_display)

# The host process, its reader and the releases after it, against scripted hosts.
vn_add_gtest(sequence_run_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequence_run_test.cpp
  LIBS vornacle_checks
  LABELS e2e)
