# Tests of the map dialog: the real dialog driven with keystrokes and clicks on an X display
# (the test run's Xvfb), boxes and file dialogs answered by the scripted backend; and one
# run of the real editor under a private Xvfb, driven by key presses only.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(mapforge_dialog_tests
  support/map_fixture.cpp
  dialog_tests.cpp)
target_compile_definitions(mapforge_dialog_tests PRIVATE
  DIALOG_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/dialog_data")
target_link_libraries(mapforge_dialog_tests PRIVATE
  mapforge_view mapforge_test_support Qt6::Test GTest::gtest project_warnings)
math(EXPR mapforge_dialog_timeout "120 * ${MAPFORGE_WAIT_SCALE}")
gtest_discover_tests(mapforge_dialog_tests
  DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT ${mapforge_dialog_timeout})

# The editor process on its own Xvfb, driven by xdotool; then `mapforge --render`. Its
# screenshots are read from the X server with libxcb.
find_package(X11 REQUIRED)
add_executable(mapforge_dialog_e2e_tests support/x_session.cpp dialog_e2e_tests.cpp)
target_include_directories(mapforge_dialog_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(mapforge_dialog_e2e_tests PRIVATE
  DIALOG_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/dialog_data"
  MAPFORGE_EXE="$<TARGET_FILE:mapforge>")
add_dependencies(mapforge_dialog_e2e_tests mapforge)
target_link_libraries(mapforge_dialog_e2e_tests PRIVATE
  Qt6::Gui X11::X11 X11::xcb GTest::gtest GTest::gtest_main project_warnings)
math(EXPR mapforge_dialog_e2e_timeout "180 * ${MAPFORGE_WAIT_SCALE}")
gtest_discover_tests(mapforge_dialog_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${mapforge_dialog_e2e_timeout})
