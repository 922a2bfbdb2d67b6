# The release packages, made by `cmake --build BUILD --target package`.
if(WIN32)
  # noteflip-0.94-win32.zip: NOTEFLIP.EXE, notemap.exe and readme.htm.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME NOTEFLIP)
  set(CPACK_PACKAGE_VERSION 0.94)
  set(CPACK_PACKAGE_FILE_NAME noteflip-0.94-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_STRIP_FILES ON) # the debugging information stays in the build folder
  include(CPack)
endif()
