# The window's text faces: the cut CJK faces built into the program and the family order.
vn_add_gtest(test_window_font SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_font.cpp LIBS vornacle_core Qt6::Gui
  LABELS unit ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(test_window_font PRIVATE VORNACLE_WINDOW_CHARS="${PROJECT_BINARY_DIR}/ui/window-chars.txt")
