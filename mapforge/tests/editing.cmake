# The editor as people work in it: pointing at cells, the mouse, undo and redo, unsaved work.
# The ray without a window; then the real mapforge on a private Xvfb
# driven by xdotool (pointer, clicks, wheel, keys) and Xlib (the close box, the screen).
add_executable(mapforge_editing_tests
  support/map_fixture.cpp
  view_pick_tests.cpp)
target_link_libraries(mapforge_editing_tests PRIVATE
  mapforge_view mapforge_test_support GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_editing_tests DISCOVERY_TIMEOUT 30)

find_package(X11 REQUIRED)
add_executable(mapforge_editing_e2e_tests
  support/x_session.cpp
  support/editor_session.cpp
  editing_e2e_tests.cpp
  undo_e2e_tests.cpp
  unsaved_e2e_tests.cpp
  open_anywhere_e2e_tests.cpp
  palette_e2e_tests.cpp)
target_include_directories(mapforge_editing_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mapforge_editing_e2e_tests PRIVATE
  DIALOG_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/dialog_data")
add_dependencies(mapforge_editing_e2e_tests mapforge)
target_link_libraries(mapforge_editing_e2e_tests PRIVATE
  mapforge_view_test_process X11::X11 Qt6::Gui GTest::gtest project_warnings)
math(EXPR mapforge_editing_e2e_timeout "300 * ${MAPFORGE_WAIT_SCALE}")
gtest_discover_tests(mapforge_editing_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${mapforge_editing_e2e_timeout})

# Building: the plane, the ghost, box operations, the camera's framing and pace.
add_executable(mapforge_build_e2e_tests
  support/x_session.cpp
  support/editor_session.cpp
  build_e2e_tests.cpp)
target_include_directories(mapforge_build_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mapforge_build_e2e_tests PRIVATE
  DIALOG_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/dialog_data")
add_dependencies(mapforge_build_e2e_tests mapforge)
target_link_libraries(mapforge_build_e2e_tests PRIVATE
  mapforge_view_test_process X11::X11 Qt6::Gui GTest::gtest project_warnings)
gtest_discover_tests(mapforge_build_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${mapforge_editing_e2e_timeout})
