# Run by `cmake --install` (and so by cpack): writes the launcher entry with
# the absolute path of the program as this install places it, so that a menu
# whose PATH lacks the prefix's bin directory (~/.local/bin for a per-user
# install) still starts it. The install passes in:
#   DENTAKU_DESKTOP_IN   the entry's template, with @DENTAKU_EXEC@
#   DENTAKU_BINDIR       where the program goes, absolute or under the prefix
#   DENTAKU_ENTRY_DIR    where the entry goes, absolute or under the prefix
#   DENTAKU_ENTRY_WORK   a directory of the build to write it in first
include("${CMAKE_CURRENT_LIST_DIR}/install_configured.cmake")

dentaku_under_prefix("${DENTAKU_BINDIR}" bindir)
set(program "${bindir}/dentaku")

# An Exec value is a command line: a path with characters other than these
# is quoted, with '"', '`', '$' and '\' escaped inside the quotes; the
# entry's own string escaping then doubles each '\'. '%' is a field code
# and is written '%%'.
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(DENTAKU_EXEC "${program}")
else()
  string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\\\`" quoted "${quoted}")
  string(REPLACE "$" "\\\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(DENTAKU_EXEC "\"${quoted}\"")
endif()

dentaku_install_configured("${DENTAKU_DESKTOP_IN}" "\\.in" "${DENTAKU_ENTRY_WORK}" "${DENTAKU_ENTRY_DIR}")
