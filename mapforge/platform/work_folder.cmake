# The editor's work folder: where it starts, and the per-user folder it makes from the
# installed samples. Qt Core only (the XDG folders and temporary folders).
add_library(mapforge_platform_workfolder STATIC ${CMAKE_CURRENT_LIST_DIR}/work_folder.cpp)
target_include_directories(mapforge_platform_workfolder PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_workfolder PUBLIC Qt6::Core PRIVATE project_warnings)
# The samples' place relative to the executable's, from the install layout.
include(GNUInstallDirs)
file(RELATIVE_PATH samples_from_bin
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/mapforge)
target_compile_definitions(mapforge_platform_workfolder PRIVATE
  MAPFORGE_SAMPLES_FROM_BIN="${samples_from_bin}")
# The build keeps a copy of the samples in the same place relative to its mapforge, so that a
# build started from the home folder works as an install does.
add_custom_target(mapforge_build_samples ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/examples
    $<TARGET_FILE_DIR:mapforge>/${samples_from_bin}
  VERBATIM)
