# The editor against hostile input: DataLine with widths below 2, huge coordinates and
# results beyond the int range, and Apply at the file's terminator (no window); and the real
# mapforge --render with broken, unreadable, escaping and impossible X files in every form,
# sound files the editor once refused, Windows-made names, map files that are no regular
# files or hold control characters, a texture that is not an image, coordinates near the int
# range's ends, a map of a million cells and a display that is not there (needs an X
# display, as the other drawing tests).
add_executable(mapforge_hostile_line_tests hostile_dataline.cpp)
target_link_libraries(mapforge_hostile_line_tests PRIVATE
  mapforge_edit GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_hostile_line_tests TEST_PREFIX "hostile." DISCOVERY_TIMEOUT 30)

if(BUILD_MAPFORGE_VIEW AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(ZLIB REQUIRED)  # the tests write compressed X files of their own
  add_executable(mapforge_hostile_render_tests hostile_render.cpp)
  add_dependencies(mapforge_hostile_render_tests mapforge)
  target_link_libraries(mapforge_hostile_render_tests PRIVATE
    mapforge_view_test_process ZLIB::ZLIB GTest::gtest GTest::gtest_main project_warnings)
  math(EXPR mapforge_hostile_render_timeout "600 * ${MAPFORGE_WAIT_SCALE}")
  gtest_discover_tests(mapforge_hostile_render_tests TEST_PREFIX "hostile." DISCOVERY_TIMEOUT 30
                       PROPERTIES LABELS "display;hostile" TIMEOUT ${mapforge_hostile_render_timeout})
endif()
