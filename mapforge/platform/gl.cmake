# The graphics half of the platform layer: X-file reading (Assimp), the GL device
# (gl_device.h, one file per concern behind it), the key table and the millisecond clock.

# No Qt and no OpenGL: the mesh reader and the file name rules can be tested without a window.
add_library(mapforge_platform_mesh STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xfile_guard.cpp)
target_include_directories(mapforge_platform_mesh PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_mesh PUBLIC assimp::assimp PRIVATE project_warnings)

add_library(mapforge_platform_input STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keys_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_ms.cpp)
target_include_directories(mapforge_platform_input PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_input PRIVATE project_warnings)

add_library(mapforge_platform_gl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gl_batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_light.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_load.cpp)
target_include_directories(mapforge_platform_gl PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_gl
  PUBLIC mapforge_platform_mesh mapforge_platform_core Qt6::Gui Qt6::OpenGL OpenGL::GL
  PRIVATE project_warnings)
