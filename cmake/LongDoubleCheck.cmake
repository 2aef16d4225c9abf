# The calculator computes in the 80-bit extended format (64-bit significand,
# 15-bit exponent): on the x87 through long double where long double is that
# format, or in integer arithmetic (DENTAKU_SOFT_EXTENDED), which every other
# target gets whatever was asked.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "long double is not the 80-bit extended format");
int main() { return 0; }
]] DENTAKU_LONG_DOUBLE_IS_X87_EXTENDED)
option(DENTAKU_SOFT_EXTENDED "Compute in the extended format in software rather than on the x87" OFF)
if(NOT DENTAKU_LONG_DOUBLE_IS_X87_EXTENDED AND NOT DENTAKU_SOFT_EXTENDED)
  message(STATUS "long double is not the x87 extended format here: DENTAKU_SOFT_EXTENDED is ON")
  set(DENTAKU_SOFT_EXTENDED ON CACHE BOOL "Compute in the extended format in software rather than on the x87" FORCE)
endif()
# Reordered or fused arithmetic would change the results bit by bit.
string(FIND "${CMAKE_CXX_FLAGS}" "fast-math" _dentaku_fast_math)
if(NOT _dentaku_fast_math EQUAL -1)
  message(FATAL_ERROR "dentaku must not be built with -ffast-math.")
endif()
