#!/bin/sh
# The Windows build's mapforge.exe under Wine in place of the Linux program, for the tests in
# wine_editor_tests.cpp: scripts/test-windows.sh names Wine and the program.
exec "${MAPFORGE_TEST_WINE:?Wine is not named}" "${MAPFORGE_TEST_EXE:?mapforge.exe is not named}" "$@"
