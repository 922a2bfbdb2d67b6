# Text note maps, the notemap program and noteflip's --map option.
add_executable(map_tests map_text_test.cpp map_job_test.cpp)
target_link_libraries(map_tests PRIVATE noteflip_testing noteflip_replace noteflip_core)
# The example maps are read where they stand in the source tree.
target_compile_definitions(map_tests PRIVATE
  NOTEFLIP_EXAMPLE_MAPS="${PROJECT_SOURCE_DIR}/examples/maps/")
gtest_discover_tests(map_tests DISCOVERY_MODE PRE_TEST)

if(NOT WIN32)
  # The programs end to end, through a POSIX shell.
  foreach(case make_writes_notemap_dat make_asks_before_replacing make_to_a_named_file
               make_refuses_a_bad_map show_defaults_and_files check_reports_every_problem usage)
    add_test(NAME notemap.${case}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/notemap_test.sh $<TARGET_FILE:notemap>
              ${PROJECT_SOURCE_DIR}/examples/maps ${case})
  endforeach()
  foreach(case text_map binary_map map_overrides_notemap_dat bad_text_map_writes_nothing
               unreadable_map missing_file_argument)
    add_test(NAME cli.map.${case}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/map_option_test.sh $<TARGET_FILE:noteflip>
              $<TARGET_FILE:notemap> ${case})
  endforeach()
endif()
if(WIN32)
  # notemap.exe itself, under the build's emulator: each example checks fine,
  # and a map it writes shows as the rules it was made from.
  foreach(map defaults negative-harmony-g mirror-middle-c d-dorian drum-remap)
    add_test(NAME notemap_exe.check.${map}
      COMMAND notemap check ${PROJECT_SOURCE_DIR}/examples/maps/${map}.txt)
  endforeach()
  add_test(NAME notemap_exe.make
    COMMAND notemap make ${PROJECT_SOURCE_DIR}/examples/maps/negative-harmony-g.txt
            -o ${CMAKE_CURRENT_BINARY_DIR}/negative-g.dat)
  add_test(NAME notemap_exe.show COMMAND notemap show ${CMAKE_CURRENT_BINARY_DIR}/negative-g.dat)
  set_tests_properties(notemap_exe.show PROPERTIES DEPENDS notemap_exe.make
    PASS_REGULAR_EXPRESSION "\\(binary\\)[\r\n]+1-9,11-16: negative G")
  add_test(NAME notemap_exe.check_refuses_a_bad_map
    COMMAND notemap check ${PROJECT_SOURCE_DIR}/tests/map_tests.cmake)
  set_tests_properties(notemap_exe.check_refuses_a_bad_map PROPERTIES WILL_FAIL TRUE)
endif()
