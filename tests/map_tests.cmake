# Text note maps, the notemap program and noteflip's --map option.
add_executable(map_tests map_text_test.cpp)
target_link_libraries(map_tests PRIVATE noteflip_testing noteflip_replace noteflip_core)
# The example maps are read where they stand in the source tree.
target_compile_definitions(map_tests PRIVATE
  NOTEFLIP_EXAMPLE_MAPS="${PROJECT_SOURCE_DIR}/examples/maps/")
gtest_discover_tests(map_tests DISCOVERY_MODE PRE_TEST)

if(NOT WIN32)
  # The programs end to end, through a POSIX shell.
  add_test(NAME notemap_program
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/notemap_test.sh $<TARGET_FILE:notemap>
            ${PROJECT_SOURCE_DIR}/examples/maps)
  add_test(NAME noteflip_map_option
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/map_option_test.sh $<TARGET_FILE:noteflip>
            $<TARGET_FILE:notemap>)
endif()
