# Tests of the view: the mesh reader and file names (no window), the camera keys and the
# overlay text (no window), drawing in this process on an off-screen surface, and the real
# mapforge binary (--render pictures, the command line, the window on a private Xvfb with xdotool).
# Drawing tests need an X display with OpenGL (Xvfb with Mesa): scripts/test.sh runs ctest
# under xvfb-run.

add_library(mapforge_view_test_process STATIC view_process.cpp)
target_include_directories(mapforge_view_test_process PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mapforge_view_test_process PUBLIC
  VIEW_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/view_data"
  MAPFORGE_BIN="$<TARGET_FILE:mapforge>")
target_link_libraries(mapforge_view_test_process PUBLIC Qt6::Gui GTest::gtest PRIVATE project_warnings)

add_executable(mapforge_view_loader_tests view_loader_tests.cpp)
target_compile_definitions(mapforge_view_loader_tests PRIVATE
  VIEW_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/view_data")
target_link_libraries(mapforge_view_loader_tests PRIVATE
  mapforge_platform_mesh mapforge_view_test_process GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_view_loader_tests DISCOVERY_TIMEOUT 30)

add_executable(mapforge_view_input_tests view_input_tests.cpp)
target_link_libraries(mapforge_view_input_tests PRIVATE
  mapforge_view GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_view_input_tests DISCOVERY_TIMEOUT 30)

add_executable(mapforge_view_draw_tests view_draw_tests.cpp)
target_link_libraries(mapforge_view_draw_tests PRIVATE
  mapforge_shell_qt mapforge_view_test_process GTest::gtest project_warnings)
gtest_discover_tests(mapforge_view_draw_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS display)

find_package(X11 REQUIRED)
add_executable(mapforge_view_process_tests
  view_render_tests.cpp view_command_line_tests.cpp view_window_tests.cpp support/x_session.cpp)
add_dependencies(mapforge_view_process_tests mapforge)
target_compile_definitions(mapforge_view_process_tests PRIVATE
  MAPFORGE_SAMPLES="${PROJECT_SOURCE_DIR}/examples")
target_link_libraries(mapforge_view_process_tests PRIVATE
  mapforge_view_test_process X11::X11 GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_view_process_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS display)

add_executable(mapforge_view_region_tests view_region_tests.cpp)
target_link_libraries(mapforge_view_region_tests PRIVATE
  mapforge_shell_qt mapforge_view_test_process GTest::gtest project_warnings)
gtest_discover_tests(mapforge_view_region_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS display)
