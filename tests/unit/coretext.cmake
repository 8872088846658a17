# Translation, key names, the check page status routine and the AppWindow contract.
vn_add_gtest(test_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_messages.cpp LIBS vornacle_pages)
vn_add_gtest(test_key_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_key_names.cpp LIBS vornacle_checks)
vn_add_gtest(test_check_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_check_status.cpp LIBS vornacle_pages)
vn_add_gtest(test_app_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_app_window.cpp LIBS vornacle_pages Qt6::Test)
