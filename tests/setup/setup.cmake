# The set-up scripts, run against stand-ins for the package tools.
add_test(NAME setup.install_deps
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_deps_test.sh ${PROJECT_SOURCE_DIR}/scripts/install-deps)
set_tests_properties(setup.install_deps PROPERTIES LABELS setup)

# What a run leaves behind: nothing in the shared temporary folder when given
# a TMPDIR of its own (a slice of the tests that make temporary folders, and
# each fuzz target's replay), and no simulated program once killed.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(vn_own_session ${PROJECT_SOURCE_DIR}/tests/e2e/own_session.sh)
  set(vn_tmpdir_slice
    "$<TARGET_FILE:sequence_unit_tests>"
    "$<TARGET_FILE:normal_unit_tests>"
    "$<TARGET_FILE:sequence_runner_tests> --gtest_filter=SequenceRunner.FakeHostFailures:SequenceRunner.*Page*"
    "${vn_own_session} $<TARGET_FILE:entry_e2e_tests> --gtest_filter=EntryDispatch.OnlyTheWholeFirstArgumentChoosesAMode"
    "$<TARGET_FILE:normal_e2e_tests>"
    "$<TARGET_FILE:test_filters_guardian> --gtest_filter=GuardianRestore.*"
    "${vn_own_session} $<TARGET_FILE:sequence_workspace_e2e_tests> --gtest_filter=SequencePage.LoadAStoredPlanRunItAgainstAProgramThenDeleteAPlan"
    "${vn_own_session} /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/e2e/accessibility_window_test.py $<TARGET_FILE:vornacle> $<TARGET_FILE:vornacle-world>")
  foreach(fuzz info_plist world_file history sequence_host_input guardian_request)
    list(APPEND vn_tmpdir_slice "$<TARGET_FILE:fuzz_${fuzz}> ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${fuzz}")
  endforeach()
  add_test(NAME setup.own_tmpdir
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/own_tmpdir_test.py ${vn_tmpdir_slice})
  set_tests_properties(setup.own_tmpdir PROPERTIES LABELS setup SKIP_RETURN_CODE 77 TIMEOUT 1200 PROCESSORS 2)

  add_test(NAME setup.killed_run
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/killed_run_test.py ${vn_own_session}
      $<TARGET_FILE:sequence_workspace_e2e_tests> SequencePage.LoadAStoredPlanRunItAgainstAProgramThenDeleteAPlan
      ${PROJECT_SOURCE_DIR}/tests/e2e/accessibility_window_test.py $<TARGET_FILE:vornacle> $<TARGET_FILE:vornacle-world>)
  set_tests_properties(setup.killed_run PROPERTIES LABELS setup SKIP_RETURN_CODE 77 TIMEOUT 600 PROCESSORS 4)
endif()
