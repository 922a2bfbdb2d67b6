# notemap: the note-map maker, a console program on every platform
# (notemap.exe beside NOTEFLIP.EXE on Windows).
add_executable(notemap win/notemap_main.cpp)
target_link_libraries(notemap PRIVATE noteflip_replace noteflip_core)
if(WIN32)
  set_target_properties(notemap PROPERTIES OUTPUT_NAME notemap SUFFIX .exe)
elseif(NOT NOTEFLIP_SANITIZE AND NOT APPLE)
  # As noteflip: small, and free of a libstdc++ dependency.
  target_link_options(notemap PRIVATE -static-libstdc++ -static-libgcc)
endif()
if(WIN32)
  # In the release package, beside NOTEFLIP.EXE.
  install(TARGETS notemap RUNTIME DESTINATION .)
endif()
