# The graphics half of the platform layer: X-file reading (xfile/), the GL device
# (gl_device.h, one file per concern behind it), the key table and the millisecond clock.

# No Qt and no OpenGL: the mesh reader and the file name rules can be tested without a window.
add_library(mapforge_platform_mesh STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_bytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_file.cpp)
target_include_directories(mapforge_platform_mesh PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_mesh
  PUBLIC mapforge_platform_core
  PRIVATE mapforge_xfile project_warnings)

add_library(mapforge_platform_input STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keys_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_ms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp)
target_include_directories(mapforge_platform_input PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_input PRIVATE project_warnings)

# A look at the X display before Qt's X11 plugin, which aborts when it cannot connect.
find_package(X11 REQUIRED)
add_library(mapforge_platform_display STATIC ${CMAKE_CURRENT_LIST_DIR}/x_display.cpp)
target_include_directories(mapforge_platform_display PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(mapforge_platform_display PRIVATE X11::xcb project_warnings)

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
