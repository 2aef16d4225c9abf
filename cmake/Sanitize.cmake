# DENTAKU_SANITIZE, a list as -fsanitize= takes it (address,undefined): every
# target of the project, its tests too, built with those sanitizers, which
# stop the program at their first report. Qt and the system's libraries stay
# as they are. Included before any target that links: every one made later
# takes the sanitizers' settings (tests/sanitize/sanitizer_defaults.cpp).
set(DENTAKU_SANITIZE "" CACHE STRING "Sanitizers to build with, as -fsanitize= takes them, e.g. address,undefined")
if(DENTAKU_SANITIZE)
  add_compile_options(-fsanitize=${DENTAKU_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${DENTAKU_SANITIZE})
  add_library(dentaku_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/tests/sanitize/sanitizer_defaults.cpp)
  link_libraries(dentaku_sanitizer_defaults)
endif()
