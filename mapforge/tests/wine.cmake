# The Windows build's editor under Wine, driven like the Linux one (support/editor_session.h)
# with windows/mapforge-wine.sh as its program; the Linux mapforge draws the reference
# picture. The tests skip unless scripts/test-windows.sh names Wine and mapforge.exe.
add_executable(mapforge_wine_e2e_tests
  view_process.cpp
  support/x_session.cpp
  support/editor_session.cpp
  windows/wine_editor_tests.cpp)
target_include_directories(mapforge_wine_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mapforge_wine_e2e_tests PRIVATE
  VIEW_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/view_data"
  DIALOG_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/dialog_data"
  MAPFORGE_BIN="${CMAKE_CURRENT_SOURCE_DIR}/windows/mapforge-wine.sh"
  MAPFORGE_LINUX_BIN="$<TARGET_FILE:mapforge>"
  MAPFORGE_SAMPLES="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(mapforge_wine_e2e_tests mapforge)
target_link_libraries(mapforge_wine_e2e_tests PRIVATE
  X11::X11 Qt6::Gui GTest::gtest GTest::gtest_main project_warnings)
math(EXPR mapforge_wine_e2e_timeout "300 * ${MAPFORGE_WAIT_SCALE}")
gtest_discover_tests(mapforge_wine_e2e_tests DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT ${mapforge_wine_e2e_timeout} LABELS wine)
