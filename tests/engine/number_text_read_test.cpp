#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bits.h"
#include "dentaku/exceptions.h"
#include "dentaku/number_text.h"
#include "reading.h"

namespace dentaku {
namespace {

using testing::Bits;

struct ReadCase {
    const char* text;
    ReadStatus status;
    std::uint64_t bits;  // compared only when status is Ok
    char separator = '.';
};

constexpr ReadStatus Ok = ReadStatus::Ok;
constexpr ReadStatus NaN = ReadStatus::NotANumber;
constexpr ReadStatus Over = ReadStatus::Overflow;

void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << "\" sep '" << c.separator << '\''; }

// The fast readers held against the reference reader: the same status and,
// for a value read, the same bits.
::testing::AssertionResult ReadsAsTheReference(std::string_view text, char separator = '.') {
    const ReadResult fast = ReadNumberText(text, separator);
    const ReadResult plain = detail::ReadNumberTextReference(text, separator);
    if (fast.status == plain.status && (fast.status != ReadStatus::Ok || Bits(fast.value) == Bits(plain.value)))
        return ::testing::AssertionSuccess();
    std::ostringstream message;
    message << '"' << text << "\" reads as status " << static_cast<int>(fast.status) << std::hex << ", bits 0x"
            << Bits(fast.value) << "; the reference as " << std::dec << static_cast<int>(plain.status) << std::hex
            << ", 0x" << Bits(plain.value);
    return ::testing::AssertionFailure() << message.str();
}

class ReadNumberTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTextTest, GivesStatusAndBits) {
    const ReadCase& c = GetParam();
    const ReadResult result = ReadNumberText(c.text, c.separator);
    ASSERT_EQ(result.status, c.status);
    if (c.status == Ok) {
        EXPECT_EQ(Bits(result.value), c.bits) << std::hexfloat << result.value;
    }
}

INSTANTIATE_TEST_SUITE_P(Syntax, ReadNumberTextTest, ::testing::Values(
    ReadCase{"", NaN, 0},
    ReadCase{"   ", NaN, 0},
    ReadCase{" 12 ", Ok, 0x4028000000000000},
    ReadCase{"  -1.5e3   ", Ok, 0xc097700000000000},
    ReadCase{"1 2", NaN, 0}, ReadCase{"1. 5", NaN, 0}, ReadCase{" 1 e5 ", NaN, 0},
    ReadCase{"\t12", NaN, 0},               // only byte 32 is a blank
    ReadCase{"12\t", NaN, 0},
    ReadCase{"\xE3\x80\x80" "12", NaN, 0},  // full-width space
    ReadCase{"+5", Ok, 0x4014000000000000},
    ReadCase{"+", NaN, 0}, ReadCase{"-", NaN, 0}, ReadCase{"--5", NaN, 0},
    ReadCase{"+-5", NaN, 0}, ReadCase{"5-", NaN, 0}, ReadCase{"- 5", NaN, 0},
    ReadCase{"1.", Ok, 0x3ff0000000000000},
    ReadCase{".5", Ok, 0x3fe0000000000000},
    ReadCase{".", Ok, 0x0000000000000000},  // the separator alone is a mantissa
    ReadCase{"+.", Ok, 0x0000000000000000},
    ReadCase{"-.", Ok, 0x8000000000000000},
    ReadCase{"-0", Ok, 0x8000000000000000},
    ReadCase{"e5", NaN, 0},
    ReadCase{".e5", Ok, 0x0000000000000000},
    ReadCase{"1e", Ok, 0x3ff0000000000000}, ReadCase{"1e+", Ok, 0x3ff0000000000000},
    ReadCase{"1e-", Ok, 0x3ff0000000000000},
    ReadCase{"1E5", Ok, 0x40f86a0000000000},
    ReadCase{"1e0005", Ok, 0x40f86a0000000000},  // leading zeros do not count against the limit
    ReadCase{"1e 5", NaN, 0}, ReadCase{"1 e5", NaN, 0}, ReadCase{"1e5e5", NaN, 0},
    ReadCase{"INF", NaN, 0}, ReadCase{"NAN", NaN, 0}, ReadCase{"0x10", NaN, 0},
    ReadCase{"1,000", NaN, 0}, ReadCase{"1.5.3", NaN, 0},
    ReadCase{"\xEF\xBC\x91\xEF\xBC\x92", NaN, 0},  // full-width "１２"
    ReadCase{"50%", NaN, 0},
    ReadCase{"123.456", Ok, 0x405edd2f1a9fbe77}));

INSTANTIATE_TEST_SUITE_P(Separator, ReadNumberTextTest, ::testing::Values(
    ReadCase{"1,5", Ok, 0x3ff8000000000000, ','},
    ReadCase{"1.5", NaN, 0, ','},  // only the separator in force is a point
    ReadCase{",", Ok, 0x0000000000000000, ','},
    ReadCase{"1 5", Ok, 0x3ff8000000000000, ' '},  // a blank separator is no blank
    ReadCase{" 1 5 ", Ok, 0x3ff8000000000000, ' '}));

INSTANTIATE_TEST_SUITE_P(Range, ReadNumberTextTest, ::testing::Values(
    ReadCase{"1e5000", NaN, 0},   // exponent digits stop at 500: a digit is left over
    ReadCase{"-1.5e9999", NaN, 0},
    ReadCase{"1e0500", Over, 0},  // 500 only with the last digit: none left over
    ReadCase{"1e-5000", NaN, 0},
    ReadCase{"1e4999", NaN, 0},   // within the exponent limit, beyond the extended range
    ReadCase{"1.2e4932", NaN, 0},
    ReadCase{"1e4932", Over, 0},  // extended, but beyond a double
    ReadCase{"1e309", Over, 0},
    ReadCase{"-1e309", Over, 0},
    ReadCase{"1.7976931348623157e308", Ok, 0x7fefffffffffffff},
    ReadCase{"1.7976931348623159e308", Over, 0},  // rounds to 2^1024
    ReadCase{"1e-400", Ok, 0x0000000000000000},
    ReadCase{"-1e-400", Ok, 0x8000000000000000},
    ReadCase{"1e-4999", Ok, 0x0000000000000000},
    ReadCase{"0e4999", Ok, 0x0000000000000000},
    ReadCase{"1e-310", Ok, 0x000012688b70e62b},  // subnormal, here the nearest
    ReadCase{"1e-320", Ok, 0x00000000000007e8}));

INSTANTIATE_TEST_SUITE_P(Rounding, ReadNumberTextTest, ::testing::Values(
    // Nearest is ...922d; the rounded accumulation and division land one ulp above.
    ReadCase{".4987547648", Ok, 0x3fdfeb991ae2922e},
    // The largest mantissa kept as a 64-bit integer, and one past it that is
    // accumulated with a rounding after each step from there on.
    ReadCase{"12345678901234567890", Ok, 0x43e56a95319d63e1},
    ReadCase{"123456789012345678901234567", Ok, 0x455987bf7c563caa},
    ReadCase{"0.1", Ok, 0x3fb999999999999a}));

TEST(ReadNumberText, FractionDigitsBeyondTheExtendedRangeStillFail) {
    // Its value is 1, but the mantissa 10^4933 leaves the extended range.
    const std::string text = "1." + std::string(4933, '0');
    EXPECT_EQ(ReadNumberText(text, '.').status, ReadStatus::NotANumber);
    EXPECT_EQ(ReadNumberText("1." + std::string(4931, '0'), '.').status, ReadStatus::Ok);
}

TEST(ReadNumberText, LongRunsOfZerosAndFractionsStayExact) {
    EXPECT_EQ(Bits(ReadNumberText(std::string(100000, '0') + "7", '.').value), 0x401c000000000000u);
    // 10^-100000 scales to zero without any factor being applied.
    EXPECT_EQ(Bits(ReadNumberText("-0." + std::string(100000, '0') + "1", '.').value), 0x8000000000000000u);
}

TEST(StrToFloat, ConversionErrorQuotesTheWholeTextVerbatim) {
    for (const std::string text : {"", "   ", "50%", "%s%n", "∞ 計算できません", "1e5000"}) {
        try {
            StrToFloat(text, '.');
            ADD_FAILURE() << "no failure for \"" << text << '"';
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' は浮動小数点数ではありません");
            EXPECT_STREQ(e.ClassName(), "EConvertError");
        }
    }
}

TEST(StrToFloat, OverflowIsAMathError) {
    try {
        StrToFloat("1e309", '.');
        ADD_FAILURE() << "no failure";
    } catch (const EMathError& e) {
        EXPECT_STREQ(e.ClassName(), "EOverflow");
        EXPECT_EQ(e.Message(), "浮動小数点数のオーバーフロー");
    }
}

TEST(StrToFloat, TenMegabytesOfDigitsFailWithTheWholeTextQuoted) {
    const std::string text(10'000'000, '7');
    try {
        StrToFloat(text, '.');
        ADD_FAILURE() << "no failure";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message().size(), text.size() + NotAFloatMessage("").size());
    }
}

TEST(ReadNumberText, LongRunsOfZerosAgreeWithThePlainAlgorithm) {
    // Runs of 24 digits and more are scanned ahead and valued by their last
    // 19 digits; zeros before the significant ones, in either part, or
    // significant digits on both sides of the point.
    for (int zeros : {5, 23, 24, 25, 40, 1000}) {
        const std::string run(static_cast<std::size_t>(zeros), '0');
        for (const std::string& text :
             {"0." + run + "123", run + "5.25", run + "." + run + "7", "1" + run, "1" + run + ".5", "0." + run,
              "12." + run + "3e40", run + "1234567890123456789", run + "12345678901234567890", "9." + run + "1"}) {
            EXPECT_TRUE(ReadsAsTheReference(text));
        }
    }
}

} // namespace
} // namespace dentaku

namespace dentaku {
namespace {

// Random texts built from the pieces of the syntax, weighted towards the
// boundaries of the shortcut: 19 and 20 digits, scales near ±32 and ±5120.
std::string RandomNumberText(std::mt19937_64& rng) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    static const char* const kBytes[] = {" ", "+", "-", ".", ",", "e", "E", "0", "9", "x"};
    std::string text;
    if (pick(4) == 0) text += std::string(pick(3), ' ');
    if (pick(3) == 0) text += pick(2) ? "-" : "+";
    const std::size_t integerDigits = pick(5) == 0 ? 15 + pick(10) : pick(8);
    for (std::size_t i = 0; i < integerDigits; ++i) text += static_cast<char>('0' + pick(10));
    if (pick(2)) {
        text += '.';
        const std::size_t fractionDigits = pick(5) == 0 ? 15 + pick(30) : pick(8);
        for (std::size_t i = 0; i < fractionDigits; ++i) text += static_cast<char>('0' + pick(10));
    }
    if (pick(2)) {
        text += pick(2) ? 'e' : 'E';
        if (pick(2)) text += pick(2) ? "-" : "+";
        static const int kExponents[] = {0, 5, 12, 19, 20, 27, 28, 31, 32, 33, 300, 308, 309, 324, 330, 4931, 4950, 5119};
        text += std::to_string(pick(3) == 0 ? static_cast<int>(pick(5000)) : kExponents[pick(std::size(kExponents))]);
    }
    if (pick(10) == 0) text.insert(pick(text.size() + 1), kBytes[pick(std::size(kBytes))]);
    return text;
}

TEST(ReadNumberText, ShortcutAgreesWithThePlainAlgorithm) {
    std::mt19937_64 rng(20261218);
    for (int i = 0; i < 300000; ++i) {
        const std::string text = RandomNumberText(rng);
        ASSERT_TRUE(ReadsAsTheReference(text));
    }
}

} // namespace
} // namespace dentaku

namespace dentaku {
namespace {

// n with k digits after the point, e.g. (1234567, 4) -> "123.4567".
std::string WithFractionDigits(std::uint64_t n, int k) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) <= k) digits.insert(0, static_cast<std::size_t>(k) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(k), ".");
    return digits;
}

TEST(ReadNumberText, QuotientsRoundedInIntegersMatchTheExtendedDivision) {
    // Every scale the integer division covers, mantissas of every length up
    // to 19 digits, and the exact midpoints between doubles, where the
    // rounding must fall back to the extended division.
    std::mt19937_64 rng(5);
    for (int k = 1; k <= 27; ++k) {
        for (int i = 0; i < 4000; ++i) {
            const int bits = 1 + static_cast<int>(rng() % 63);
            const std::uint64_t n = (rng() >> (64 - bits)) % 10000000000000000000ULL;
            const std::string text = WithFractionDigits(n, k);
            ASSERT_TRUE(ReadsAsTheReference(text));
        }
    }
    EXPECT_EQ(Bits(ReadNumberText("9007199254740993.000", '.').value), 0x4340000000000000u);  // tie to even, down
    EXPECT_EQ(Bits(ReadNumberText("9007199254740995.000", '.').value), 0x4340000000000002u);  // tie to even, up
}

TEST(ReadNumberText, ProductsByExactPowersMatchTheExtendedMultiplication) {
    // Every scale up to 10^27, the last power of ten exact in extended, on
    // mantissas of every length up to 19 digits: one rounded product each.
    std::mt19937_64 rng(6);
    for (int k = 0; k <= 27; ++k) {
        for (int i = 0; i < 4000; ++i) {
            const int bits = 1 + static_cast<int>(rng() % 63);
            const std::uint64_t n = (rng() >> (64 - bits)) % 10000000000000000000ULL;
            const std::string text = std::to_string(n) + "e" + std::to_string(k);
            ASSERT_TRUE(ReadsAsTheReference(text));
        }
    }
    // 2882303761519 × 10^5 = 9007199254746875 × 2^5, an odd 54-bit integer
    // times a power of two: exactly halfway between two doubles, to even (up).
    EXPECT_EQ(Bits(ReadNumberText("2882303761519e5", '.').value), 0x4390000000000b7eu);
}

TEST(ReadNumberText, ShortTextsOfEveryScaleMatchThePlainAlgorithm) {
    // The short texts' one product covers every scale of the normal doubles;
    // beyond them, at the binades at either end and near midpoints it hands
    // on to the extended steps. Mantissas of up to 17 digits, scales from
    // past the subnormals to past overflow.
    std::mt19937_64 rng(7);
    for (int scale = -360; scale <= 320; ++scale) {
        for (int i = 0; i < 300; ++i) {
            const int bits = 1 + static_cast<int>(rng() % 57);
            const std::uint64_t n = (rng() >> (64 - bits)) % 100000000000000000ULL;
            const std::string text = (i % 2 ? "-" : "") + std::to_string(n) + "e" + std::to_string(scale);
            ASSERT_TRUE(ReadsAsTheReference(text));
        }
    }
    for (const char* text : {"2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324",
                             "8.9884656743115795e307", "1.7976931348623158e308", "-1.7976931348623157e308"}) {
        EXPECT_TRUE(ReadsAsTheReference(text));
    }
}

} // namespace
} // namespace dentaku

#if defined(_WIN32) || __has_include(<sys/mman.h>)
#if defined(_WIN32)
#include <windows.h>
// Left over from 16-bit Windows as empty macros; the tests below use them as names.
#undef near
#undef far
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>

namespace dentaku {
namespace {

// One readable page between two that are not: a text at either edge of it
// must be read from what lies in the text alone.
class GuardedPage {
public:
#if defined(_WIN32)
    GuardedPage() : size_(PageSize()) {
        void* map = VirtualAlloc(nullptr, 3 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
        if (map == nullptr) return;
        map_ = static_cast<char*>(map);
        DWORD before;
        if (!VirtualProtect(map_ + size_, size_, PAGE_READWRITE, &before)) Unmap();
    }
#else
    GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* map = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        map_ = static_cast<char*>(map);
        if (mprotect(map_ + size_, size_, PROT_READ | PROT_WRITE) != 0) Unmap();
    }
#endif
    ~GuardedPage() { Unmap(); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Mapped() const { return map_ != nullptr; }
    // The text copied to the first bytes of the page, its middle or its last.
    std::string_view AtStart(const std::string& text) { return Place(text, map_ + size_); }
    std::string_view AtMiddle(const std::string& text) { return Place(text, map_ + size_ + size_ / 2); }
    std::string_view AtEnd(const std::string& text) { return Place(text, map_ + 2 * size_ - text.size()); }

private:
    std::string_view Place(const std::string& text, char* at) {
        std::memset(map_ + size_, '7', size_);  // digits around it, which must not count
        std::memcpy(at, text.data(), text.size());
        return {at, text.size()};
    }
#if defined(_WIN32)
    static std::size_t PageSize() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
    void Unmap() {
        if (map_ != nullptr) VirtualFree(map_, 0, MEM_RELEASE);
        map_ = nullptr;
    }
#else
    void Unmap() {
        if (map_ != nullptr) munmap(map_, 3 * size_);
        map_ = nullptr;
    }
#endif
    std::size_t size_;
    char* map_ = nullptr;
};

TEST(ReadNumberText, TextsAtTheEdgesOfMappedMemoryReadOnlyTheirOwnBytes) {
    GuardedPage page;
    ASSERT_TRUE(page.Mapped());
    // Every outcome of the short path and of the one for texts of up to 48
    // bytes, up to their longest texts, and beyond them.
    for (const std::string text :
         {"", "5", "-", ".", "-0", "1e", "1e+", "-2.5E-3", "12345678901234567", "0.000123456789012345",
          "1.7976931348623157e308", "-1.2345678901234567e+123", "1234567890123456789012345", " 12 ", "1,5",
          "1e0005", "9007199254740993", "12x",
          "-1234567890.12345678901234567890e-123", "123456789012345678901234567890123456789012345678",
          "0.0000000000000000000000001234567", "1.2345678901234567890123e1234", " 1.2345678901234567890123456",
          "+98765432109876543210.5e+", "1.23456789012345678901234567890123456789012345x",
          "0000000000000000000000000000.000000012345678901234567890123", "12345678901234567890123e-",
          "12345678901234567890.1", "-0.000123456789012345678", "00000000000000000001.5"}) {
        for (const auto place : {&GuardedPage::AtStart, &GuardedPage::AtMiddle, &GuardedPage::AtEnd}) {
            ASSERT_TRUE(ReadsAsTheReference((page.*place)(text)));
        }
    }
}

} // namespace
} // namespace dentaku
#endif

namespace dentaku {
namespace {

// The integer N nearest m × 10^-scale for a midpoint m between two doubles,
// as a text "N" "e" scale: the scaled value lies within a unit of N's last
// bit of the midpoint, where one product cannot decide the rounding and the
// plain steps' own roundings do.
std::string NearMidpoint(std::mt19937_64& rng, int extraDigits) {
    // m = (2^53 + 2k + 1) × 2^(b - 53): a double's significand and a half.
    const int b = -1020 + static_cast<int>(rng() % 2040);
    const std::uint64_t odd = (std::uint64_t{1} << 53) | (rng() & ((std::uint64_t{1} << 53) - 1)) | 1;
    const long double midpoint = std::ldexp(static_cast<long double>(odd), b - 53);
    const int scale = static_cast<int>(std::floor(std::log10(midpoint))) - 18;  // N of 19 digits
    const long double n = std::round(midpoint * std::pow(10.0L, -scale));
    char text[80];
    std::snprintf(text, sizeof text, "%.0Lf", n);
    std::string digits = text;
    digits.append(static_cast<std::size_t>(extraDigits), static_cast<char>('0' + rng() % 10));
    return digits + "e" + std::to_string(scale - extraDigits);
}

TEST(ReadNumberText, ResultsNearMidpointsBetweenDoublesMatchThePlainSteps) {
    // Mantissas of 19 digits, and long ones whose digits after the 21st only
    // widen the margin, over the whole range of normal doubles.
    std::mt19937_64 rng(1218);
    for (int i = 0; i < 60000; ++i) {
        const int extraDigits = i % 3 == 0 ? 0 : static_cast<int>(rng() % 30);
        const std::string text = NearMidpoint(rng, extraDigits);
        ASSERT_TRUE(ReadsAsTheReference(text));
    }
}

TEST(ReadNumberText, LongMantissasNearMidpointsMatchThePlainStepsWithThePointAnywhere) {
    // 20 to 23 digits with the point before, between or after any of them,
    // and zeros before them: the first 21 digits are valued across the point.
    std::mt19937_64 rng(1219);
    for (int i = 0; i < 3000; ++i) {
        const std::string near = NearMidpoint(rng, 1 + i % 4);
        const std::size_t mark = near.find('e');
        const std::string digits = near.substr(0, mark);
        const int n = static_cast<int>(digits.size());
        const int scale = std::stoi(near.substr(mark + 1));
        std::vector<std::string> texts{"0.000" + digits + "e" + std::to_string(scale + n + 3)};
        for (int point = 0; point <= n; ++point) {
            const std::string placed = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                                       digits.substr(static_cast<std::size_t>(point)) + "e" +
                                       std::to_string(scale + n - point);
            texts.push_back(placed);
            texts.push_back("00" + placed);
        }
        for (const std::string& text : texts) {
            ASSERT_TRUE(ReadsAsTheReference(text));
        }
    }
}

} // namespace
} // namespace dentaku
