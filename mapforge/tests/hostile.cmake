# The editor against hostile input: DataLine with widths below 2 and huge coordinates (no
# window), and the real mapforge --render with broken X files, a texture that is not an
# image, coordinates near the int range's ends and a map of a million cells (needs an X
# display, as the other drawing tests).
add_executable(mapforge_hostile_line_tests hostile_dataline.cpp)
target_link_libraries(mapforge_hostile_line_tests PRIVATE
  mapforge_map GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_hostile_line_tests TEST_PREFIX "hostile." DISCOVERY_TIMEOUT 30)

if(TARGET mapforge_view_test_process)
  add_executable(mapforge_hostile_render_tests hostile_render.cpp)
  add_dependencies(mapforge_hostile_render_tests mapforge)
  target_link_libraries(mapforge_hostile_render_tests PRIVATE
    mapforge_view_test_process GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(mapforge_hostile_render_tests TEST_PREFIX "hostile." DISCOVERY_TIMEOUT 30
                       PROPERTIES LABELS "display;hostile" TIMEOUT 600)
endif()
