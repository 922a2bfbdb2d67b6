# Tests of the Win32 program, built only for Windows and run under Wine by
# CTest: its resources, and its pieces that need no window. The end-to-end
# tests that drive the window and its dialogs are tests/win/wine_e2e.sh.
if(NOT WIN32)
  return()
endif()

add_executable(win_resource_tests win/resource_test.cpp)
target_link_libraries(win_resource_tests PRIVATE ${NOTEFLIP_GTEST} version)
add_dependencies(win_resource_tests NOTEFLIP)
# Run beside NOTEFLIP.EXE, which the test opens by its bare name.
gtest_discover_tests(win_resource_tests DISCOVERY_MODE PRE_TEST
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

add_executable(win_shell_tests win/win_shell_test.cpp ${PROJECT_SOURCE_DIR}/win/win32_dialogs.cpp)
target_link_libraries(win_shell_tests PRIVATE noteflip_replace noteflip_core ${NOTEFLIP_GTEST}
  comdlg32 shell32)
gtest_discover_tests(win_shell_tests DISCOVERY_MODE PRE_TEST)
# The same tests with Wine's ANSI code page set to 932 (Shift-JIS), as on a
# Japanese system, where a path's double-byte characters matter.
add_test(NAME win_shell_tests_cp932 COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:win_shell_tests>)
set_tests_properties(win_shell_tests_cp932 PROPERTIES ENVIRONMENT "LANG=ja_JP.UTF-8;LC_ALL=ja_JP.UTF-8")

# Reads dialog texts for the end-to-end tests.
add_executable(dialog_texts win/dialog_texts.cpp)
target_link_libraries(dialog_texts PRIVATE shell32)
