# Tests of the map model (lists, file, walks), the D3DX-style math and the dialog backends.
# They need no display: boxes and file dialogs are answered by the scripted backend.

# The scripted dialog backend, for every test that drives code which opens boxes or dialogs.
add_library(mapforge_test_support STATIC support/scripted_dialogs.cpp)
target_include_directories(mapforge_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mapforge_test_support PUBLIC mapforge_platform_dialogs PRIVATE project_warnings)

add_executable(mapforge_map_tests
  support/map_fixture.cpp
  map_list_tests.cpp
  map_walk_tests.cpp
  map_file_tests.cpp
  map_math_tests.cpp
)
target_compile_definitions(mapforge_map_tests PRIVATE
  MAP_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
target_link_libraries(mapforge_map_tests PRIVATE
  mapforge_edit mapforge_test_support GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_map_tests DISCOVERY_TIMEOUT 30)

# Undo and redo on the lists alone: the edit library with neither Qt nor OpenGL nor the mesh
# reader, so it is built wherever the map library is.
add_executable(mapforge_edit_tests
  support/map_fixture.cpp
  box_edit_tests.cpp
  box_edit_order_tests.cpp
  edit_history_tests.cpp
  palette_edit_tests.cpp)
target_link_libraries(mapforge_edit_tests PRIVATE
  mapforge_edit mapforge_test_support GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_edit_tests DISCOVERY_TIMEOUT 30)

# Filter conversion of the Qt backend; draws nothing and needs no QApplication.
if(BUILD_MAPFORGE_VIEW AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(mapforge_qt_dialogs_tests map_qt_dialogs_tests.cpp)
  target_link_libraries(mapforge_qt_dialogs_tests PRIVATE
    mapforge_platform_qtdialogs GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(mapforge_qt_dialogs_tests DISCOVERY_TIMEOUT 30)
endif()

# Saving on real folders, as root and as the user nobody (fork, setuid): POSIX only.
if(NOT WIN32)
  add_executable(mapforge_save_file_tests save_file_tests.cpp)
  target_link_libraries(mapforge_save_file_tests PRIVATE
    mapforge_platform_files GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(mapforge_save_file_tests DISCOVERY_TIMEOUT 30)
endif()
