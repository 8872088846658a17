# The shape of the tree: who may include the stand-in's own names, no include loop.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME include_graph COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/include-graph)
