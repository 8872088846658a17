# The stand-in in one process: CF objects, hot keys and the shortcut table,
# faults, libproc, bundles, the opener, and the key conversion and monitor.
vn_add_gtest(standin_objects_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/standin_objects_test.cpp
  LIBS vornacle_standin LABELS unit)
vn_add_gtest(standin_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/standin_keys_test.cpp
  LIBS vornacle_standin LABELS unit ENV QT_QPA_PLATFORM=offscreen)
