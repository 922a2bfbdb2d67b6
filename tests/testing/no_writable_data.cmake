# Fails when the static library LIBRARY holds a writable data symbol (nm's
# B, b, D or d): the core keeps no state of its own, every table it has is
# constant, and all a job changes lives in the caller's context.
# Run: cmake -DNM=nm -DLIBRARY=libnoteflip_core.a -P no_writable_data.cmake
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
# A library nm read must name the job's own function, or the check saw nothing.
if(NOT symbols MATCHES "runJob")
  message(FATAL_ERROR "no runJob among the symbols of ${LIBRARY}: not the core?")
endif()
string(REGEX MATCHALL "[^\n]* [BbDd] [^\n]*" writable "${symbols}")
# What the sanitizers add to check the code is theirs, not the core's; and a
# COFF object names its sections (.bss, .data), empty or not, where any
# variable in them would be named too.
list(FILTER writable EXCLUDE REGEX " [BbDd] (__odr_asan|__asan|__sancov|__ubsan)")
list(FILTER writable EXCLUDE REGEX " [BbDd] \\.(bss|data)(\\$.*)?$")
if(writable)
  list(JOIN writable "\n" lines)
  message(FATAL_ERROR "writable data in ${LIBRARY}:\n${lines}")
endif()
