# NOTEFLIP.EXE, the Win32 program: the job's core behind the title window, its
# dialogs and resources, linked statically so that it runs on a bare Windows.
# Packaged with readme.htm as a ZIP by `cmake --build build-win --target package`.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Both the program and the file replacement split paths the same way.
target_sources(noteflip_replace PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/win32_paths.cpp)

# The banner and the icon are drawn by a script, so their bytes come from
# source and not from a picture editor.
set(NOTEFLIP_PICTURES ${CMAKE_CURRENT_BINARY_DIR}/pictures)
add_custom_command(
  OUTPUT ${NOTEFLIP_PICTURES}/banner.bmp ${NOTEFLIP_PICTURES}/noteflip.ico
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/res/make_pictures.py ${NOTEFLIP_PICTURES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/make_pictures.py
  COMMENT "Drawing the banner and the icon")
add_custom_target(noteflip_pictures DEPENDS ${NOTEFLIP_PICTURES}/banner.bmp ${NOTEFLIP_PICTURES}/noteflip.ico)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/res/noteflip.rc PROPERTIES
  OBJECT_DEPENDS "${NOTEFLIP_PICTURES}/banner.bmp;${NOTEFLIP_PICTURES}/noteflip.ico;${CMAKE_CURRENT_SOURCE_DIR}/res/resource.h")

add_executable(NOTEFLIP WIN32
  win/win32_main.cpp
  win/win32_dialogs.cpp
  res/noteflip.rc
)
add_dependencies(NOTEFLIP noteflip_pictures)
set_target_properties(NOTEFLIP PROPERTIES OUTPUT_NAME NOTEFLIP SUFFIX .EXE)
target_include_directories(NOTEFLIP PRIVATE ${NOTEFLIP_PICTURES} ${CMAKE_CURRENT_SOURCE_DIR}/res)
target_link_libraries(NOTEFLIP PRIVATE noteflip_replace noteflip_core comdlg32 shell32 gdi32 user32)
target_link_options(NOTEFLIP PRIVATE -static -static-libgcc -static-libstdc++)

# The release package: NOTEFLIP.EXE and the readme beside it.
install(TARGETS NOTEFLIP RUNTIME DESTINATION .)
install(FILES res/readme.htm DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME NOTEFLIP)
set(CPACK_PACKAGE_VERSION 0.94)
set(CPACK_PACKAGE_FILE_NAME noteflip-0.94-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON) # the debugging information stays in the build folder
include(CPack)
