# Fuzz targets of every reader of outside input. In the normal build each is
# a replay driver that a test runs over its checked-in corpus (the inputs that
# once found a fault among them); with VORNACLE_FUZZ (scripts/fuzz, clang)
# each is a libFuzzer executable instead.
set(vn_fuzz_targets
  info_plist vornacle_standin_core
  world_file vornacle_standin_core
  history vornacle_checks
  sequence_host_input vornacle_host
  guardian_request vornacle_native)
while(vn_fuzz_targets)
  list(POP_FRONT vn_fuzz_targets name library)
  set(target fuzz_${name})
  if(VORNACLE_FUZZ)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
    add_test(NAME fuzz.${name} COMMAND ${target} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS unit TIMEOUT 120)
  endif()
  target_link_libraries(${target} PRIVATE ${library})
endwhile()
# The plan's vocabulary header is read, as by the host itself.
target_include_directories(fuzz_sequence_host_input PRIVATE
  $<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(fuzz_sequence_host_input PRIVATE QT_NO_VERSION_TAGGING)
# What the stand-in reads from each Info.plist of the corpus, against
# python3's plistlib.
if(NOT VORNACLE_FUZZ)
  find_package(Python3 COMPONENTS Interpreter)
  add_executable(info_plist_dump ${CMAKE_CURRENT_LIST_DIR}/info_plist_dump.cpp)
  target_link_libraries(info_plist_dump PRIVATE vornacle_standin_core nlohmann_json::nlohmann_json)
  if(Python3_Interpreter_FOUND)
    add_test(NAME fuzz.info_plist.plistlib
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/plistlib_compare.py $<TARGET_FILE:info_plist_dump>
        ${CMAKE_CURRENT_LIST_DIR}/corpus/info_plist)
    set_tests_properties(fuzz.info_plist.plistlib PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endif()
