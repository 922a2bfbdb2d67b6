# Hostile input and failing disks: bad files, the store's guard, the whole job
# under the fuzzer, a failing disk under an LD_PRELOAD shim, two programs at
# once and valgrind. Included by tests/CMakeLists.txt.
set(hostile_dir ${CMAKE_CURRENT_SOURCE_DIR}/hostile)

option(NOTEFLIP_FUZZ "Build the libFuzzer target (clang only; see docs/fuzzing.md)" OFF)

# Bad input through the whole job, and the store's poisoned free space. These
# need nothing of the platform, so they run under Wine too.
add_executable(hostile_tests
  ${hostile_dir}/bad_input_test.cpp
  ${hostile_dir}/store_guard_test.cpp
)
target_link_libraries(hostile_tests PRIVATE noteflip_testing noteflip_replace noteflip_core)
gtest_discover_tests(hostile_tests DISCOVERY_MODE PRE_TEST)

if(NOT WIN32)
  # The job as the fuzzer runs it, on POSIX files.
  # (The programs link noteflip_replace themselves: its objects must come
  # ahead of the core that calls them.)
  add_library(noteflip_fuzz_job STATIC ${hostile_dir}/fuzz_job.cpp)
  target_link_libraries(noteflip_fuzz_job PUBLIC noteflip_core)

  # The seeds and every finding, replayed in each build.
  add_executable(fuzz_replay_tests ${hostile_dir}/fuzz_replay_test.cpp)
  target_link_libraries(fuzz_replay_tests PRIVATE noteflip_fuzz_job noteflip_testing noteflip_replace
    noteflip_core)
  target_compile_definitions(fuzz_replay_tests PRIVATE
    NOTEFLIP_FUZZ_CASES="${hostile_dir}/fuzz_cases"
    NOTEFLIP_EXAMPLE_SONG="${PROJECT_SOURCE_DIR}/examples/tune.mid")
  gtest_discover_tests(fuzz_replay_tests DISCOVERY_MODE PRE_TEST)

  if(NOTEFLIP_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "NOTEFLIP_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # The core is built with -fsanitize=fuzzer-no-link,address,undefined
    # through CMAKE_CXX_FLAGS (see .ci/fuzz.sh); this adds libFuzzer's main.
    add_executable(noteflip_fuzz ${hostile_dir}/fuzz_main.cpp)
    target_link_libraries(noteflip_fuzz PRIVATE noteflip_fuzz_job noteflip_replace noteflip_core)
    target_link_options(noteflip_fuzz PRIVATE -fsanitize=fuzzer)
  endif()

  # Fails the Nth call of a file operation, for the program run under it.
  add_library(noteflip_faults SHARED ${hostile_dir}/fault_shim.cpp)
  target_link_libraries(noteflip_faults PRIVATE ${CMAKE_DL_LIBS})
  # Loaded ahead of everything by LD_PRELOAD, so it carries no sanitizer
  # runtime of its own; the sanitized program accepts it behind this option.
  set_property(TARGET noteflip_faults PROPERTY COMPILE_OPTIONS -Wall -Wextra -Wpedantic)
  set_property(TARGET noteflip_faults PROPERTY LINK_OPTIONS "")

  find_program(HOSTILE_PYTHON python3)
  set(hostile_run ${HOSTILE_PYTHON} ${hostile_dir}/process_tests.py
    --program $<TARGET_FILE:noteflip> --shim $<TARGET_FILE:noteflip_faults>
    --song ${PROJECT_SOURCE_DIR}/examples/tune.mid)
  foreach(case faults short_read full_disk read_only_folder not_a_file input_vanishes
               endless_input killed_midway interrupted_midway two_at_once)
    add_test(NAME hostile.${case} COMMAND ${hostile_run} ${case})
    # 77: the machine cannot set the case up (no user namespaces, say).
    set_tests_properties(hostile.${case} PROPERTIES SKIP_RETURN_CODE 77
      ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0")
  endforeach()

  # valgrind cannot run a program built with AddressSanitizer.
  find_program(HOSTILE_VALGRIND valgrind)
  if(HOSTILE_VALGRIND AND NOT NOTEFLIP_SANITIZE)
    add_test(NAME hostile.valgrind COMMAND ${hostile_run} valgrind --valgrind ${HOSTILE_VALGRIND}
      --fixtures ${hostile_dir}/fuzz_cases)
  endif()
endif()
