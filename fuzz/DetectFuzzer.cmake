# Finds a clang++ whose runtime has libFuzzer (DENTAKU_FUZZ_CLANGXX) and makes
# DENTAKU_BUILD_FUZZ default to ON exactly when there is one.
if(NOT DENTAKU_FUZZ_CLANGXX)
  find_program(_dentaku_clangxx NAMES clang++ clang++-14)
  if(_dentaku_clangxx)
    execute_process(COMMAND ${_dentaku_clangxx} -print-file-name=libclang_rt.fuzzer-x86_64.a
                    OUTPUT_VARIABLE _dentaku_fuzzer_rt OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(IS_ABSOLUTE "${_dentaku_fuzzer_rt}" AND EXISTS "${_dentaku_fuzzer_rt}")
      set(DENTAKU_FUZZ_CLANGXX ${_dentaku_clangxx} CACHE INTERNAL "clang++ for the fuzz targets")
    endif()
  endif()
endif()
if(DENTAKU_FUZZ_CLANGXX)
  set(_dentaku_fuzz_default ON)
else()
  set(_dentaku_fuzz_default OFF)
endif()
option(DENTAKU_BUILD_FUZZ "Build the libFuzzer targets (needs clang++ and libclang-rt)"
       ${_dentaku_fuzz_default})
