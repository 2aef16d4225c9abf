# The calculator computes in the x87 80-bit extended format (64-bit significand,
# 15-bit exponent). Stop the build where long double is anything else.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "long double is not the 80-bit extended format");
int main() { return 0; }
]] DENTAKU_LONG_DOUBLE_IS_X87_EXTENDED)
if(NOT DENTAKU_LONG_DOUBLE_IS_X87_EXTENDED)
  message(FATAL_ERROR
    "dentaku needs long double to be the 80-bit extended format (x86-64 with the x87 unit). "
    "This compiler and target give another format, so the calculator's results would not be exact.")
endif()
# Reordered or fused arithmetic would change the results bit by bit.
string(FIND "${CMAKE_CXX_FLAGS}" "fast-math" _dentaku_fast_math)
if(NOT _dentaku_fast_math EQUAL -1)
  message(FATAL_ERROR "dentaku must not be built with -ffast-math.")
endif()
