# Run by `cmake --install` (and so by cpack and the Debian build): writes the
# AppStream metadata with its screenshot's address, the web address given
# at configure time or else the file URL of the image as this install places
# it. The install passes in:
#   DENTAKU_METAINFO_IN         the metadata, with @DENTAKU_SCREENSHOT_URL@
#   DENTAKU_METAINFO_DIR        where it goes, absolute or under the prefix
#   DENTAKU_SCREENSHOT_FILE     where the image goes, absolute or under the prefix
#   DENTAKU_SCREENSHOT_WEB_URL  the web address, or empty
#   DENTAKU_ENTRY_WORK          a directory of the build to write it in first
include("${CMAKE_CURRENT_LIST_DIR}/install_configured.cmake")

if(DENTAKU_SCREENSHOT_WEB_URL)
  set(DENTAKU_SCREENSHOT_URL "${DENTAKU_SCREENSHOT_WEB_URL}")
else()
  dentaku_under_prefix("${DENTAKU_SCREENSHOT_FILE}" path)
  # A path is a URL once the characters a URL gives a meaning to, and the
  # blank, are escaped; '%' first, as the escapes bring their own.
  foreach(pair "%:%25" " :%20" "\":%22" "#:%23" "?:%3F" "<:%3C" ">:%3E" "&:%26")
    string(FIND "${pair}" ":" colon)
    string(SUBSTRING "${pair}" 0 ${colon} char)
    math(EXPR from "${colon} + 1")
    string(SUBSTRING "${pair}" ${from} -1 escape)
    string(REPLACE "${char}" "${escape}" path "${path}")
  endforeach()
  set(DENTAKU_SCREENSHOT_URL "file://${path}")
endif()

dentaku_install_configured("${DENTAKU_METAINFO_IN}" "\\.install" "${DENTAKU_ENTRY_WORK}" "${DENTAKU_METAINFO_DIR}")
