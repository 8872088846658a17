# The set-up scripts, run against stand-ins for the package tools.
add_test(NAME setup.install_deps
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_deps_test.sh ${PROJECT_SOURCE_DIR}/scripts/install-deps)
set_tests_properties(setup.install_deps PROPERTIES LABELS setup)
