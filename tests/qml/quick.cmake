# Qt Quick Test: one CTest test per tst_*.qml file below tests/qml, each run
# offscreen against the real Vornacle module and AppWindow singleton.
add_executable(vornacle_qml_tests ${CMAKE_CURRENT_LIST_DIR}/quick_main.cpp)
target_link_libraries(vornacle_qml_tests PRIVATE vornacle_pages vornacle_ui vornacle_uiplugin Qt6::QuickTest Qt6::Quick)
file(GLOB_RECURSE vn_qml_test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_*.qml)
foreach(file IN LISTS vn_qml_test_files)
  get_filename_component(test_name ${file} NAME_WE)
  add_test(NAME qml.${test_name} COMMAND vornacle_qml_tests -input ${file})
  set_tests_properties(qml.${test_name} PROPERTIES
    LABELS qml
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Fusion")
endforeach()
