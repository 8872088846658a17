# Whole-process start-up against a bare Qt Quick window, and screenshots of the
# window for look comparisons (run by hand under xvfb-run).
find_package(X11 QUIET)

qt_add_executable(bench_bare_window ${CMAKE_CURRENT_LIST_DIR}/bare/bare_window.cpp)
qt_add_qml_module(bench_bare_window
  URI BareWindow
  VERSION 1.0
  RESOURCE_PREFIX /
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/BareWindow
  QML_FILES bare/BareWindow.qml
)
# Compiled to byte code as the window's documents are.
set_target_properties(bench_bare_window PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
target_link_libraries(bench_bare_window PRIVATE Qt6::Gui Qt6::Quick)

if(X11_FOUND)
  # Each keeps the windows it starts off a session bus it does not give them
  # (tests/support/own_environment.cpp), as the tests do.
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp ${PROJECT_SOURCE_DIR}/tests/support/own_environment.cpp)
  target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR})
  # Qt Core only for the step vocabulary's headers.
  target_link_libraries(bench_startup PRIVATE X11::X11 Qt6::Core)
  target_compile_definitions(bench_startup PRIVATE VORNACLE_BIN="$<TARGET_FILE:vornacle>"
    BARE_BIN="$<TARGET_FILE:bench_bare_window>")
  add_dependencies(bench_startup vornacle bench_bare_window)

  add_executable(bench_window_shot ${CMAKE_CURRENT_LIST_DIR}/window_shot.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/own_environment.cpp)
  target_include_directories(bench_window_shot PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_window_shot PRIVATE X11::X11 Qt6::Gui)
  target_compile_definitions(bench_window_shot PRIVATE VORNACLE_BIN="$<TARGET_FILE:vornacle>"
    VORNACLE_WORLD_BIN="$<TARGET_FILE:vornacle-world>")
  add_dependencies(bench_window_shot vornacle vornacle-world)
endif()
