# Warnings for the project's own targets; third-party code is untouched.
add_library(dentaku_warnings INTERFACE)
target_compile_options(dentaku_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual)
option(DENTAKU_WERROR "Treat warnings as errors" OFF)
if(DENTAKU_WERROR)
  target_compile_options(dentaku_warnings INTERFACE -Werror)
endif()
