# The part of the platform layer that needs neither Qt nor OpenGL (dialog dispatch with the
# standard-error backend, the lighting switch, D3DX-style math, file names as bytes and as
# text, making a file that must be new), so the map model and its tests link without a
# window system; and the Qt backend of the dialogs on its own.
add_library(mapforge_platform_core STATIC
  atoi_rule.cpp
  d3dx_math.cpp
  dialogs.cpp
  folder_list.cpp
  name_text.cpp
  new_file.cpp
  render_state.cpp
)
target_include_directories(mapforge_platform_core PUBLIC ${PROJECT_SOURCE_DIR}/mapforge)
target_link_libraries(mapforge_platform_core PRIVATE project_warnings)

if(BUILD_MAPFORGE_VIEW)
  add_library(mapforge_platform_qtdialogs STATIC qt_dialogs.cpp)
  target_link_libraries(mapforge_platform_qtdialogs
    PUBLIC mapforge_platform_core Qt6::Widgets
    PRIVATE project_warnings)
endif()
