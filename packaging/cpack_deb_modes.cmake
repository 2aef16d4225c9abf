# Run by cpack after it has made the package (CPACK_POST_BUILD_SCRIPTS): its
# ar archive records each member's mode as the file had it, which the umask
# of the user running cpack decides; dpkg-deb writes 0644 whatever the umask.
# The mode fields are rewritten to that in place, so the package's bytes do
# not depend on the umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  file(SIZE "${package}" total)
  set(offset 8)
  while(offset LESS total)
    # A member's header: name 16, date 12, owner 6, group 6, mode 8, size 10.
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$0\" bs=1 seek=$1 conv=notrunc status=none"
                            "${package}" ${mode_at}
                    COMMAND_ERROR_IS_FATAL ANY)
    # Members start at even offsets.
    math(EXPR offset "${offset} + 60 + ${size} + (${size} % 2)")
  endwhile()
endforeach()
