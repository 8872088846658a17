# The simulated world across real processes, and the world tool.
vn_add_gtest(world_processes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_processes_test.cpp
  LIBS vornacle_standin LABELS e2e)
vn_add_gtest(world_tool_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_tool_test.cpp
  LIBS vornacle_standin LABELS e2e)
vn_add_gtest(world_damage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_damage_test.cpp
  LIBS vornacle_standin LABELS e2e)
