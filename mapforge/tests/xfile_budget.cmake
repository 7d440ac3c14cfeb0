# The X-file reader's budget and refusals (no importer): built wherever the reader is, and run
# under Wine in the Windows build.
find_package(ZLIB REQUIRED)
add_executable(mapforge_xfile_budget_tests xfile_budget_tests.cpp)
target_include_directories(mapforge_xfile_budget_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mapforge_xfile_budget_tests PRIVATE
  mapforge_xfile ZLIB::ZLIB GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_xfile_budget_tests DISCOVERY_TIMEOUT 60)
