# dentaku_startup_link_script(OUTPUT TEXT_ORDER OK_VARIABLE [LINK_FLAGS...])
#
# Writes OUTPUT: the linker's own default script for a program linked with
# LINK_FLAGS, with two additions. The input sections that TEXT_ORDER lists
# (tools/startup_order writes it) come first in .text, ahead of the rest of
# the code; and the program's own read-only data from its archives forms a
# section beside the loader's tables, apart from the engine's tables and the
# unwinder's, which the start-up does not read; Qt's version tag is kept from
# --gc-sections. The kernel maps the pages
# next to each one touched, so what the start-up uses is best kept together.
# The code stays in the one .text section that debuggers and valgrind expect.
# OK_VARIABLE is set false where the linker's script lacks the expected
# places; the program then links with the default layout.
function(dentaku_startup_link_script output text_order ok_variable)
  set(${ok_variable} FALSE PARENT_SCOPE)
  set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/link-script-probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp "int main() { return 0; }\n")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${ARGN} -Wl,--verbose probe.cpp -o probe
    WORKING_DIRECTORY ${probe_dir}
    OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    return()
  endif()
  string(REGEX MATCH "\n=+\n(.*)\n=+\n" _ "${verbose}")
  set(script "${CMAKE_MATCH_1}")
  set(text_start "  .text           :\n  {\n")
  set(relr "  .relr.dyn : { *(.relr.dyn) }\n")
  set(data1 "  .data1          : { *(.data1) }\n")
  string(FIND "${script}" "${text_start}" text_at)
  string(FIND "${script}" "${relr}" relr_at)
  string(FIND "${script}" "${data1}" data1_at)
  if(text_at EQUAL -1 OR relr_at EQUAL -1 OR data1_at EQUAL -1)
    message(STATUS "The linker's default script has no place for the start-up layout; linking without it")
    return()
  endif()
  string(REPLACE "${text_start}" "${text_start}    INCLUDE \"${text_order}\"\n" script "${script}")
  string(REPLACE "${relr}" "${relr}  .rodata.first :\n  {\n\
    *libdentaku_app.a:*(.rodata .rodata.*)\n\
    *libdentaku_app_text.a:*(.rodata .rodata.*)\n\
    *libdentaku_edit_model.a:*(.rodata .rodata.*)\n\
    *form_resources.cpp.o(.rodata .rodata.*)\n\
    *main.cpp.o(.rodata .rodata.*)\n\
  }\n" script "${script}")
  # Qt's version tag, which nothing refers to, kept from --gc-sections: it
  # makes the loader refuse a Qt older than the one built with.
  string(REPLACE "${data1}" "${data1}  .qtversion : { KEEP (*(.qtversion)) }\n" script "${script}")
  file(WRITE ${output} "/* Written by cmake/StartupLinkScript.cmake from the linker's default script. */\n${script}\n")
  set(${ok_variable} TRUE PARENT_SCOPE)
endfunction()
