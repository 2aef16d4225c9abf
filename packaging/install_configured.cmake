# Shared by the install scripts that write a file configured for the
# install's own prefix (install_desktop_entry.cmake, install_metainfo.cmake).

# `dir` as the install places it: absolute as it is, else under the prefix.
function(dentaku_under_prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The template configured with the caller's @VARIABLES@, written into the
# build's `work` directory under the template's name less `suffix` (a
# regular expression), then installed into `dir`.
function(dentaku_install_configured template suffix work dir)
  file(READ "${template}" text)
  string(CONFIGURE "${text}" configured @ONLY)
  get_filename_component(name "${template}" NAME)
  string(REGEX REPLACE "${suffix}$" "" name "${name}")
  file(WRITE "${work}/${name}" "${configured}")
  dentaku_under_prefix("${dir}" destination)
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${work}/${name}")
endfunction()
