# The editor's choice of work folder, on real folders; no display.
add_executable(mapforge_work_folder_tests work_folder_tests.cpp)
target_link_libraries(mapforge_work_folder_tests PRIVATE
  mapforge_platform_workfolder GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_work_folder_tests DISCOVERY_TIMEOUT 30)

# The same through the real binary (--workdir, a start in the home folder), under X.
add_executable(mapforge_view_work_folder_tests view_work_folder_tests.cpp)
add_dependencies(mapforge_view_work_folder_tests mapforge mapforge_build_samples)
target_link_libraries(mapforge_view_work_folder_tests PRIVATE
  mapforge_view_test_process GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_view_work_folder_tests DISCOVERY_TIMEOUT 30 PROPERTIES LABELS display)
