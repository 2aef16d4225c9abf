# The same source gives the same bytes wherever and whenever it is built:
# the source and build trees' paths are kept out of the objects (debug
# information, __FILE__), and packages made with CPack date their files at
# the release, from NEWS, unless SOURCE_DATE_EPOCH says otherwise. Nothing
# else of the build's time, user or host reaches a file.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# Seconds since 1970 of DENTAKU_RELEASE_DATE's midnight (UTC), by days
# from the civil date in the proleptic Gregorian calendar.
string(REGEX MATCH "^([0-9]+)-0*([0-9]+)-0*([0-9]+)$" _date "${DENTAKU_RELEASE_DATE}")
set(_y ${CMAKE_MATCH_1})
set(_m ${CMAKE_MATCH_2})
set(_d ${CMAKE_MATCH_3})
if(_m LESS_EQUAL 2)
  math(EXPR _y "${_y} - 1")
  math(EXPR _mp "${_m} + 9")
else()
  math(EXPR _mp "${_m} - 3")
endif()
math(EXPR _era "${_y} / 400")
math(EXPR _yoe "${_y} - ${_era} * 400")
math(EXPR _doy "(153 * ${_mp} + 2) / 5 + ${_d} - 1")
math(EXPR _doe "${_yoe} * 365 + ${_yoe} / 4 - ${_yoe} / 100 + ${_doy}")
math(EXPR DENTAKU_RELEASE_EPOCH "(${_era} * 146097 + ${_doe} - 719468) * 86400")
