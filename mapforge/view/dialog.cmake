# The map dialog: its template (res/map_dialog.ui, compiled by uic) and its procedure.
# Included by view/CMakeLists.txt after mapforge_view exists.
qt6_wrap_ui(MAPFORGE_DIALOG_UI ${PROJECT_SOURCE_DIR}/mapforge/res/map_dialog.ui)
add_library(mapforge_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/map_dialog.cpp
  ${MAPFORGE_DIALOG_UI})
# ui_map_dialog.h is generated into the build folder.
target_include_directories(mapforge_dialog PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
# The dialog's load fills the mesh slots (view), and the view's F1 opens the dialog: the two
# libraries need each other, which CMake resolves for static libraries by repeating them on
# the link line. Linking the view thus always brings the dialog along.
target_link_libraries(mapforge_dialog
  PUBLIC mapforge_map mapforge_view Qt6::Widgets
  PRIVATE project_warnings)
target_link_libraries(mapforge_view PUBLIC mapforge_dialog)
