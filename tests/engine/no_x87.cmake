# Fails if the software engine's library holds any x87 instruction; the x87
# engine's library, disassembled the same way, must hold some, or the check
# itself has gone blind. With DOUBLE_MOVES (32-bit x86, where doubles are
# returned in an x87 register) the loads and stores of doubles and fabs,
# which round nothing, are allowed; no arithmetic, conversion or compare.
#   cmake -DOBJDUMP=... -DSOFT=libsoft.a -DX87=libx87.a [-DDOUBLE_MOVES=ON] -P no_x87.cmake
function(x87_instructions library out)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${library}")
  endif()
  # Every x87 mnemonic begins with f (fld, fstp, fmulp, fucomip, fnstcw...);
  # no SSE or general-purpose one does.
  string(REGEX MATCHALL "\n *[0-9a-f]+:\t+f[a-z0-9]*[^\n]*" found "${listing}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

x87_instructions(${X87} in_x87)
list(LENGTH in_x87 count_x87)
if(count_x87 EQUAL 0)
  message(FATAL_ERROR "no x87 instruction found in ${X87}: the disassembly check does not work")
endif()
x87_instructions(${SOFT} in_soft)
if(DOUBLE_MOVES)
  list(FILTER in_soft EXCLUDE REGEX ":\t+(fldl|fstpl|fstl|fabs)( |$)")
endif()
list(LENGTH in_soft count_soft)
if(NOT count_soft EQUAL 0)
  message(FATAL_ERROR "${count_soft} x87 instructions in ${SOFT}:${in_soft}")
endif()
message(STATUS "no x87 instruction in ${SOFT}; ${count_x87} in ${X87}")
