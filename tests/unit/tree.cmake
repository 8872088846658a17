# The shape of the tree: includes point down, only the platform seam reaches the
# stand-in's own names, no include loop; and every file keeps .clang-format's layout.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME include_graph COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/include-graph)
add_test(NAME format COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/format)
