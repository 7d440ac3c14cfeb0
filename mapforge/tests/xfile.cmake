# The X-file reader (no window): the differential test against the importer the editor
# used before (Assimp, kept here as the oracle only), the budget and the refusals.
find_package(assimp REQUIRED)
find_package(ZLIB REQUIRED)
add_executable(mapforge_xfile_tests xfile_reader_tests.cpp)
target_compile_definitions(mapforge_xfile_tests PRIVATE
  XFILE_CORPUS_DIRS="${PROJECT_SOURCE_DIR}/examples/data/xfile|${CMAKE_CURRENT_SOURCE_DIR}/view_data|${CMAKE_CURRENT_SOURCE_DIR}/xfile_data")
target_include_directories(mapforge_xfile_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mapforge_xfile_tests PRIVATE
  mapforge_xfile assimp::assimp ZLIB::ZLIB GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(mapforge_xfile_tests DISCOVERY_TIMEOUT 30)
