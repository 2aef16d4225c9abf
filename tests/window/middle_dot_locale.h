// A numeric locale whose decimal separator is one byte that is not ASCII:
// U+00B7 (middle dot) in ISO-8859-1. No locale glibc ships has one, so the
// tests compile it, with everything else copied from en_US.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dentaku::test {

inline constexpr const char* kMiddleDotLocale = "xx_MIDDOT.ISO-8859-1";

// Compiles the locale into `dir`, for use with LOCPATH=dir; false when
// localedef could not.
inline bool CompileMiddleDotLocale(const std::filesystem::path& dir) {
    const std::filesystem::path source = dir / "middle-dot.def";
    {
        std::ofstream out(source);
        for (const char* category : {"LC_CTYPE", "LC_COLLATE", "LC_TIME", "LC_MONETARY", "LC_MESSAGES",
                                     "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
                                     "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            out << category << "\ncopy \"en_US\"\nEND " << category << '\n';
        out << "LC_NUMERIC\ndecimal_point \"<U00B7>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
        if (!out) return false;
    }
    const std::string command = "localedef -i " + source.string() + " -f ISO-8859-1 " +
                                (dir / kMiddleDotLocale).string() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace dentaku::test
