# Runs PROGRAM on INPUT and compares its output with EXPECTED byte for byte.
# EMULATOR, when set, runs PROGRAM through it: built for another processor
# (qemu-user), or under valgrind; with MEMCHECK_ONLY set, only its exit
# status counts, not the output.
# With SOURCE and EXPAND set, first checks that INPUT and EXPECTED are what
# the expander makes of SOURCE, so the two files cannot drift from it.
#   cmake -DPROGRAM=... -DINPUT=... -DEXPECTED=... -DACTUAL=... -P run_golden.cmake
if(DEFINED SOURCE)
  execute_process(COMMAND ${PYTHON} ${EXPAND} ${SOURCE} ${ACTUAL}.expanded RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "expanding ${SOURCE} failed")
  endif()
  foreach(part in out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL}.expanded.${part}
                            ${SOURCE_DIR}/golden.${part} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "golden.${part} is not what ${SOURCE} expands to: rerun expand_golden.py")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM} INPUT_FILE ${INPUT} OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}")
endif()
if(MEMCHECK_ONLY)
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  execute_process(COMMAND diff -a ${EXPECTED} ${ACTUAL})
  message(FATAL_ERROR "output differs from ${EXPECTED} (diff above: < expected, > actual)")
endif()
