# The main window's C++ side: the QML singleton of the AppWindow contract.
vn_add_gtest(test_app_window_singleton SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_window_singleton_test.cpp
  LIBS vornacle_pages Qt6::Qml Qt6::Gui LABELS unit ENV QT_QPA_PLATFORM=offscreen)
# The window's list models under QAbstractItemModelTester through the changes the app makes.
vn_add_gtest(test_row_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/row_models_test.cpp LIBS vornacle_pages Qt6::Test
  LABELS unit ENV QT_QPA_PLATFORM=offscreen)
# The window's texts in the window's faces, buttons included, across languages;
# the cut CJK faces hold every character the build collected.
vn_add_gtest(test_window_font SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_font_test.cpp LIBS vornacle_pages Qt6::Quick
  LABELS unit ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(test_window_font PRIVATE VORNACLE_WINDOW_CHARS="${PROJECT_BINARY_DIR}/ui/window-chars.txt")
# Every status title and explanation of the checks fits its line uncut, in the
# window's faces, in each language.
vn_add_gtest(test_status_lines SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_lines_test.cpp LIBS vornacle_pages Qt6::Quick
  LABELS unit ENV QT_QPA_PLATFORM=offscreen)
# The window's images shown without loading the image plug-ins.
vn_add_gtest(test_window_images SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_images_test.cpp LIBS vornacle_pages Qt6::Quick
  LABELS unit ENV QT_QPA_PLATFORM=offscreen)
# The scene-graph choice as a table of machines.
vn_add_gtest(test_scene_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_graph_test.cpp LIBS vornacle_ui LABELS unit)
