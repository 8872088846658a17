# qmllint over the whole Vornacle module with the settings in ui/.qmllint.ini.
# Any finding fails, also one qmllint prints only as information.
add_test(NAME qml.lint COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target vornacle_ui_qmllint)
set_tests_properties(qml.lint PROPERTIES LABELS qml FAIL_REGULAR_EXPRESSION "Warning:|Info:")
