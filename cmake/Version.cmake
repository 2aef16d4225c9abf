# The version and release date come from the top entry of NEWS, so that the
# release notes, the program, the manual page and the AppStream metadata
# cannot disagree. Included before project(), which takes the version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../NEWS _news_headings
     REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)$")
if(NOT _news_headings)
  message(FATAL_ERROR "NEWS has no release heading \"VERSION (YYYY-MM-DD)\"")
endif()
list(GET _news_headings 0 _news_top)
string(REGEX REPLACE " .*" "" DENTAKU_VERSION "${_news_top}")
string(REGEX REPLACE ".*\\((.*)\\)" "\\1" DENTAKU_RELEASE_DATE "${_news_top}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../NEWS)
