# DENTAKU_SANITIZE, a list as -fsanitize= takes it (address,undefined): every
# target of the project, its tests too, built with those sanitizers, which
# stop the program at their first report. Qt and the system's libraries stay
# as they are.
set(DENTAKU_SANITIZE "" CACHE STRING "Sanitizers to build with, as -fsanitize= takes them, e.g. address,undefined")
if(DENTAKU_SANITIZE)
  add_compile_options(-fsanitize=${DENTAKU_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${DENTAKU_SANITIZE})
  # ctest reads this file before it starts any test, so the tests and every
  # program they start run with these settings: the first report ends the
  # process with a code other than 0, which fails the test.
  set(_leaks ${PROJECT_SOURCE_DIR}/tests/sanitize/leaks.supp)
  file(WRITE ${CMAKE_BINARY_DIR}/sanitizer_environment.cmake
    "set(ENV{ASAN_OPTIONS} \"halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1\")\n"
    "set(ENV{UBSAN_OPTIONS} \"halt_on_error=1:print_stacktrace=1\")\n"
    "set(ENV{LSAN_OPTIONS} \"suppressions=${_leaks}:print_suppressions=0\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/sanitizer_environment.cmake)
endif()
