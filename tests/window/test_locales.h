// The locales the tests switch to, compiled once per run by the test
// shell.test-locales (compile_test_locales.sh) into the folder that
// DENTAKU_TEST_LOCALES names, for use with LOCPATH: a fresh system has none
// but C.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace dentaku::test {

// A numeric locale whose decimal separator is one byte that is not ASCII:
// U+00B7 (middle dot) in ISO-8859-1. No locale glibc ships has one.
inline constexpr const char* kMiddleDotLocale = "xx_MIDDOT.ISO-8859-1";

// Where de_DE.UTF-8, ps_AF.UTF-8 and kMiddleDotLocale are; none outside CTest.
inline std::optional<std::filesystem::path> TestLocales() {
    const char* dir = std::getenv("DENTAKU_TEST_LOCALES");
    if (dir == nullptr || !std::filesystem::is_directory(dir)) return std::nullopt;
    return std::filesystem::path(dir);
}

inline constexpr const char* kNoTestLocales = "no test locales: run under ctest, whose shell.test-locales compiles them";

} // namespace dentaku::test
