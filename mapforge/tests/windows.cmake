# The Windows editor (platform/win32/): what a user copies is mapforge.exe with the samples, so
# it must need no DLL but Windows' own. Its window and pictures are tested under Wine from the
# Linux build (wine.cmake, run by scripts/test-windows.sh).
add_test(NAME mapforge.win.ExeNeedsOnlySystemDlls
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:mapforge>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/system_dlls.cmake)
set_tests_properties(mapforge.win.ExeNeedsOnlySystemDlls PROPERTIES TIMEOUT 60)
