include(GoogleTest)

# Every test carries the label of the tree that lists it (VN_TEST_LABEL, set
# at the top of each tests/<tree>/CMakeLists.txt), so `ctest -L` subsets hold
# all of a tree's tests; a tree that forgets to set it does not configure.
function(vn_require_test_label)
  if(NOT VN_TEST_LABEL MATCHES "^(unit|qml|e2e|setup)$")
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}: set VN_TEST_LABEL to unit, qml, e2e or setup before adding tests")
  endif()
endfunction()

# vn_add_gtest(NAME [NO_WORLD] SOURCES src... LIBS lib... [ENV VAR=value...] [LOCK resource])
# One GoogleTest executable, named after its test file; every TEST is its own
# CTest test so the closing line counts real cases. Tests with the same LOCK
# never run at the same time (LOCK x_display: tests that drive the shared X
# display with pointer and keys). NO_WORLD marks a test that needs neither the
# stand-in nor its simulated world: only those build on a Mac.
function(vn_add_gtest name)
  cmake_parse_arguments(T "NO_WORLD" "LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  vn_require_test_label()
  if(APPLE AND NOT T_NO_WORLD)
    return()
  endif()
  # Every test program keeps its temporary files and session bus to its own run.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/own_environment.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT APPLE)
    target_compile_definitions(${name} PRIVATE
      VORNACLE_BIN="$<TARGET_FILE:vornacle>"
      VORNACLE_WORLD_BIN="$<TARGET_FILE:vornacle-world>")
    add_dependencies(${name} vornacle vornacle-world)
  endif()
  set(props LABELS ${VN_TEST_LABEL})
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 PROPERTIES ${props})
endfunction()

# Labels every test that add_test added in this list's folder with the tree's
# label; call it at the end of a tree's list.
function(vn_label_tests)
  vn_require_test_label()
  get_directory_property(tests TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES LABELS ${VN_TEST_LABEL})
  endif()
endfunction()
