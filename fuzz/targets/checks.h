// Checks shared by the fuzz targets. Each failed check prints what it saw and
// aborts, which libFuzzer reports as a crash with the input saved.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dentaku::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "check failed: %s [%.*s]\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) Fail(what, detail);
}

inline std::string ExpectedNotAFloatMessage(std::string_view text) {
    std::string message = "'";
    message += text;
    message += "' は浮動小数点数ではありません";
    return message;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True if text is in one of the writer's forms with this separator:
//   "0" | -?I[sep F] (fixed, up to 15 significant digits, I without leading
//   zeros, or "0" sep with at most three zeros before the digits)
//   | -?d[sep F]E-?X (scientific, d not 0, X without leading zeros and
//   outside the fixed range), F never ending in 0, 22 bytes at most.
inline bool IsWrittenForm(std::string_view t, char sep) {
    if (t.size() > 22 || t.empty()) return false;
    if (t == "0") return true;
    std::size_t i = 0;
    if (t[i] == '-') ++i;
    const std::size_t intStart = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    const std::size_t intLen = i - intStart;
    if (intLen == 0) return false;
    std::size_t fracStart = i, fracLen = 0;
    if (i < t.size() && t[i] == sep) {
        fracStart = ++i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        fracLen = i - fracStart;
        if (fracLen == 0 || t[i - 1] == '0') return false;
    }
    if (i == t.size()) {  // fixed form
        if (t[intStart] != '0') return intLen + fracLen <= 15;
        if (intLen != 1 || fracLen == 0) return false;  // "-0", "00", "0" with a sign
        std::size_t zeros = 0;
        while (t[fracStart + zeros] == '0') ++zeros;
        return zeros <= 3 && fracLen - zeros <= 15;
    }
    if (t[i] != 'E' || intLen != 1 || t[intStart] == '0' || 1 + fracLen > 15) return false;
    ++i;
    const bool negativeExponent = i < t.size() && t[i] == '-';
    if (negativeExponent) ++i;
    if (i == t.size() || t[i] == '0') return false;
    int exponent = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return false;
        exponent = exponent * 10 + (t[i] - '0');
        if (exponent > 324) return false;
    }
    return negativeExponent ? exponent >= 5 : (exponent >= 15 && exponent <= 308);
}

} // namespace dentaku::fuzz
