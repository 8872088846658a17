# Translation, key names, the check page status routine and the AppWindow contract.
vn_add_gtest(test_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp LIBS vornacle_pages)
vn_add_gtest(test_key_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_names_test.cpp LIBS vornacle_checks)
vn_add_gtest(test_check_status SOURCES ${CMAKE_CURRENT_LIST_DIR}/check_status_test.cpp LIBS vornacle_pages)
vn_add_gtest(test_app_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_window_test.cpp LIBS vornacle_pages Qt6::Test)
