# The release packages, made by `cmake --build BUILD --target package` (or
# `cpack -G DEB` in the build folder), and the installed layout.
if(WIN32)
  # noteflip-VERSION-win32.zip, which unpacks into one folder NOTEFLIP-VERSION:
  # NOTEFLIP.EXE and notemap.exe (each folder installs its own), readme.htm,
  # a short readme.txt, the licence and the example maps. The texts get the
  # line ends Notepad on Windows 7 still needs.
  configure_file(res/readme.txt ${CMAKE_BINARY_DIR}/package/readme.txt @ONLY NEWLINE_STYLE CRLF)
  file(READ LICENSE licence)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/LICENSE.txt CONTENT "${licence}" @ONLY
    NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/package/readme.txt ${CMAKE_BINARY_DIR}/package/LICENSE.txt
    DESTINATION ${NOTEFLIP_PACKAGE_FOLDER})
  file(GLOB example_maps examples/maps/*.txt)
  foreach(map ${example_maps})
    get_filename_component(name ${map} NAME)
    file(READ ${map} text)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/maps/${name} CONTENT "${text}" @ONLY
      NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/package/maps/${name}
      DESTINATION ${NOTEFLIP_PACKAGE_FOLDER}/maps)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME NOTEFLIP)
  set(CPACK_PACKAGE_VERSION ${NOTEFLIP_VERSION_TEXT})
  set(CPACK_PACKAGE_FILE_NAME noteflip-${NOTEFLIP_VERSION_TEXT}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_STRIP_FILES ON) # the debugging information stays in the build folder
  include(CPack)
else()
  # PREFIX/bin holds the programs (each folder installs its own); beside
  # them the manual pages, the bash completions and the documentation.
  find_program(GZIP gzip REQUIRED)
  set(noteflip_pages)
  foreach(page cli/noteflip.1 notemap/notemap.1 desktop/noteflip-open.1)
    get_filename_component(name ${page} NAME)
    # Compressed as Debian's policy asks; man reads them either way.
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${page} > ${CMAKE_BINARY_DIR}/man/${name}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/${page} VERBATIM)
    list(APPEND noteflip_pages ${CMAKE_BINARY_DIR}/man/${name}.gz)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${noteflip_pages})
  install(FILES ${noteflip_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES cli/noteflip.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME noteflip)
  install(FILES notemap/notemap.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME notemap)
  set(noteflip_doc ${CMAKE_INSTALL_DATADIR}/doc/noteflip)
  install(FILES README.md res/readme.htm cmake/copyright DESTINATION ${noteflip_doc})
  install(DIRECTORY docs/ DESTINATION ${noteflip_doc}/docs)
  install(DIRECTORY examples/maps/ DESTINATION ${noteflip_doc}/examples/maps)
  # The Debian package's own change log, compressed as its policy asks.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/cmake/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${noteflip_doc})

  # noteflip_VERSION_amd64.deb. The programs link libstdc++ and libgcc
  # statically, so the C library is all they need (dpkg-shlibdeps finds it).
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME noteflip)
  set(CPACK_PACKAGE_VERSION ${NOTEFLIP_VERSION_TEXT})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "NOTEFLIP developers <noteflip@example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns Standard MIDI Files upside down")
  # CPack puts the summary first and indents these lines.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "noteflip mirrors the notes of a Standard MIDI File through a per-channel\n"
    "note map and mirrors its pitch bends, leaving the drum channel and\n"
    "everything else in the song as it was. notemap makes, shows and checks\n"
    "note maps: negative harmony, scale mirrors, drum remaps.")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  # One package for each component: noteflip (the file programs, the C
  # library their only dependency) and, where it is built, noteflip-live
  # (with libjack, which dpkg-shlibdeps finds).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL noteflip)
  set(CPACK_DEBIAN_NOTEFLIP_PACKAGE_NAME noteflip)
  if(TARGET noteflip-live)
    list(APPEND CPACK_COMPONENTS_ALL live)
    set(CPACK_DEBIAN_LIVE_PACKAGE_NAME noteflip-live)
    set(CPACK_DEBIAN_LIVE_PACKAGE_DEPENDS "noteflip (= ${NOTEFLIP_VERSION_TEXT})")
    set(CPACK_COMPONENT_LIVE_DESCRIPTION
      "turns MIDI upside down as one plays, through noteflip's note maps\n"
      "noteflip-live is a JACK MIDI filter: every note that comes in goes out\n"
      "through the note map of its channel in the same cycle, pitch bends\n"
      "mirrored, everything else as it was. It reads the same note maps as\n"
      "noteflip and reloads them on SIGHUP.")
  endif()
  include(CPack)
endif()
