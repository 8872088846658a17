include(GoogleTest)

# vn_add_gtest(NAME SOURCES src... LIBS lib... [LABELS l...] [ENV VAR=value...] [LOCK resource])
# One GoogleTest executable; every TEST is its own CTest test so the closing
# line counts real cases. Tests with the same LOCK never run at the same time
# (LOCK x_display: tests that drive the shared X display with pointer and keys).
function(vn_add_gtest name)
  cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    VORNACLE_BIN="$<TARGET_FILE:vornacle>"
    VORNACLE_WORLD_BIN="$<TARGET_FILE:vornacle-world>")
  add_dependencies(${name} vornacle vornacle-world)
  set(props LABELS "${T_LABELS}")
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 PROPERTIES ${props})
endfunction()
