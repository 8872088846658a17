#!/bin/sh
# Runs qmllint's compiler pass (the arguments: qmllint and its own) over the
# module (every .qml below the working folder) and fails on a call that hands a C++ method an argument of a type it
# does not take, such as a string where an announcement Topic is expected:
# qmllint's usual pass lets it through and it fails only when it runs. The
# pass's other findings (what it cannot compile to C++) do not count here.
out=$(find . -name '*.qml' -exec "$@" {} + 2>&1)
if printf '%s\n' "$out" | grep -A1 'but is expected to contain the type'; then exit 1; fi
# A pass that could not read the module would find nothing.
if printf '%s\n' "$out" | grep -E 'Failed to import|Could not find'; then exit 1; fi
exit 0
