#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bits.h"
#include "dentaku/number_text.h"
#include "powers_of_ten.h"
#include "writer_scaling.h"
#include "writing.h"

namespace dentaku {
namespace {

struct WriteCase {
    double value;
    const char* text;
    char separator = '.';
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << std::hexfloat << c.value << " -> \"" << c.text << '"'; }

class FloatToStrTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FloatToStrTest, WritesText) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(FloatToStr(c.value, c.separator), c.text);
}

INSTANTIATE_TEST_SUITE_P(Forms, FloatToStrTest, ::testing::Values(
    WriteCase{0x0p+0, "0"},
    WriteCase{-0x0p+0, "0"},  // no sign on negative zero
    WriteCase{0x1.9p+6, "100"},
    WriteCase{-0x1p-1, "-0.5"},
    WriteCase{0x1.3333333333334p-2, "0.3"},  // 0.1 + 0.2
    WriteCase{0x1.5555555555555p-2, "0.333333333333333"},
    WriteCase{0x1.5555555555555p-1, "0.666666666666667"},
    WriteCase{0x1.c12218377de4p+46, "123456789012345"},  // 15-digit integers in full
    WriteCase{0x1.18b54f22aebp+50, "1.23456789012346E15"},
    WriteCase{0x1.c6bf52634p+49, "1E15"},
    WriteCase{0x1.1c37937e08p+53, "1E16"},
    WriteCase{0x1p+53, "9.00719925474099E15"},
    WriteCase{0x1.a36e2eb1c432dp-14, "0.0001"},  // at most three zeros after the point
    WriteCase{0x1.02e85be180b5bp-13, "0.000123456789012345"},
    WriteCase{0x1.4f8b588e368f1p-17, "1E-5"},
    WriteCase{0x1.421f5f40d8376p-23, "1.5E-7"},
    WriteCase{0x1.ddd4baa009303p+999, "1E301"},
    WriteCase{0x1.fffffffffffffp+1023, "1.79769313486232E308"},
    WriteCase{0x0.0000000000001p-1022, "4.94065645841247E-324"},  // 22 characters with a sign
    WriteCase{-0x0.0000000000001p-1022, "-4.94065645841247E-324"}));

INSTANTIATE_TEST_SUITE_P(Rounding, FloatToStrTest, ::testing::Values(
    WriteCase{0x1.6bcc41e90002p+46, "100000000000001"},     // a half at the 16th digit rounds away
    WriteCase{-0x1.6bcc41e90002p+46, "-100000000000001"},
    WriteCase{0x1.c6bf52633fffcp+49, "1E15"},               // carry into a new digit changes the form
    WriteCase{0x1.fffffffffffffp-1, "1"},
    WriteCase{0x1.a36e2eb1c432cp-14, "0.0001"},             // just below 0.0001
    WriteCase{0x1.a36e2eb1c4325p-14, "9.99999999999999E-5"},
    // 1791681933.40800499916...: the 18-digit integer ends in ...500, so d16 rounds up.
    WriteCase{0x1.ab2b9635a1cc1p+30, "1791681933.40801"}));

INSTANTIATE_TEST_SUITE_P(ExponentClamp, FloatToStrTest, ::testing::Values(
    WriteCase{0x0.012688b70e62bp-1022, "9.99999999999997E-311"},  // a subnormal's own digits
    // From 2^-877 up to 10^-264 the estimate lies one above the decimal exponent.
    WriteCase{0x1.00aaa1df116bfp-877, "9.95E-265"},
    WriteCase{0x1p-877, "9.9241610332961E-265"},
    WriteCase{0x1p-681, "9.96719495109757E-206"}));

INSTANTIATE_TEST_SUITE_P(Separator, FloatToStrTest, ::testing::Values(
    WriteCase{0x1.421f5f40d8376p-23, "1,5E-7", ','},
    WriteCase{0x1.9p+3, "12,5", ','},
    WriteCase{0x1.a36e2eb1c432dp-14, "0,0001", ','}));

// The writer's grammar: no blank, no "+", no trailing zero after the point,
// no leading zero in the exponent, a first digit other than 0.
const std::regex kNumberTextGrammar(R"(-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?|-?[1-9](\.[0-9]*[1-9])?E-?[1-9][0-9]*)");

TEST(FloatToStr, AroundEveryPowerOfTenTheTextKeepsItsGrammar) {
    // Where the exponent estimate and the clamp meet, and where the scaled
    // value must still have 18 digits.
    for (int k = -323; k <= 308; ++k) {
        double d = tables::kSmallestDoubleAtLeastPowerOfTen[k - tables::kSmallestDoubleAtLeastPowerOfTenFirst];
        for (int i = 0; i < 8; ++i) d = std::nextafter(d, 0.0);
        for (int i = 0; i < 16 && std::isfinite(d); ++i, d = std::nextafter(d, INFINITY)) {
            const std::string text = FloatToStr(-d, '.');
            ASSERT_LE(text.size(), kMaxNumberTextLength) << text;
            ASSERT_TRUE(std::regex_match(text, kNumberTextGrammar)) << std::hexfloat << d << " -> " << text;
        }
    }
}

TEST(FloatToStr, ReadingTheTextBackGivesTheSameText) {
    // 15 digits pin a double's text: written, read and written again it is stable.
    for (double d : {0x1.5555555555555p-2, 0x0.0000000000001p-1022, 0x1.ab2b9635a1cc1p+30,
                     0x1.00aaa1df116bfp-877, -0x1.6bcc41e90002p+46}) {
        const std::string text = FloatToStr(d, '.');
        const ReadResult back = ReadNumberText(text, '.');
        ASSERT_EQ(back.status, ReadStatus::Ok) << text;
        EXPECT_EQ(FloatToStr(back.value, '.'), text);
    }
    // Except at the top: the largest double's text rounds up past it.
    EXPECT_EQ(ReadNumberText(FloatToStr(0x1.fffffffffffffp+1023, '.'), '.').status, ReadStatus::Overflow);
}

// The writer's shortcuts write what the plain algorithm writes, byte for
// byte: on every pinned case above, on doubles around every power of ten and
// every 15-digit rounding step, and on random doubles of every exponent and
// of the values a calculator shows. Nothing is written past out's
// kMaxNumberTextLength bytes.
void ExpectSameAsReference(double d) {
    char fast[kMaxNumberTextLength + 8], plain[kMaxNumberTextLength];
    std::memset(fast, '#', sizeof fast);
    const std::size_t fastLength = WriteNumberText(d, ',', fast);
    const std::size_t plainLength = detail::WriteNumberTextReference(d, ',', plain);
    ASSERT_EQ(std::string_view(fast, fastLength), std::string_view(plain, plainLength)) << std::hexfloat << d;
    ASSERT_EQ(std::string_view(fast + kMaxNumberTextLength, 8), "########") << std::hexfloat << d;
}

TEST(FloatToStr, ShortcutsWriteWhatThePlainAlgorithmWrites) {
    for (double d : {0x1.6bcc41e90002p+46, 0x1.c6bf52633fffcp+49, 0x1.fffffffffffffp-1, 0x1.a36e2eb1c432cp-14,
                     0x1.a36e2eb1c4325p-14, 0x1.ab2b9635a1cc1p+30, 0x0.012688b70e62bp-1022, 0x1.00aaa1df116bfp-877,
                     0x1p-877, 0x1p-681, 0x1.fffffffffffffp+1023, 0x0.0000000000001p-1022, 0x1p+53})
        ExpectSameAsReference(d);
    for (int k = -323; k <= 308; ++k) {
        double d = tables::kSmallestDoubleAtLeastPowerOfTen[k - tables::kSmallestDoubleAtLeastPowerOfTenFirst];
        for (int i = 0; i < 4; ++i) d = std::nextafter(d, 0.0);
        for (int i = 0; i < 8 && std::isfinite(d); ++i, d = std::nextafter(d, INFINITY)) ExpectSameAsReference(d);
    }
    std::mt19937_64 random(1791681933);
    for (int i = 0; i < 1000000; ++i) {
        const double any = std::bit_cast<double>(random());
        if (std::isfinite(any)) ExpectSameAsReference(any);
        // Near a half at the 16th digit: n.5 × 10^-m for 15-digit n, and quotients of small integers.
        const auto n = static_cast<double>(100000000000000 + random() % 900000000000000);
        ExpectSameAsReference((n + 0.5) / static_cast<double>(std::uint64_t{1} << (random() % 50)));
        ExpectSameAsReference(static_cast<double>(random() % 10000 + 1) / static_cast<double>(random() % 10000 + 1));
    }
}

// The writer's s, |d| × 10^(18 - e) by the rounded steps, and its estimate
// by one product.
struct Scaled {
    std::uint64_t s, estimate;
};
Scaled ScaledBothWays(double d) {
    using namespace detail::writer;
    const int e = DecimalExponent(d);
    return {ScaledToInteger(d, 18 - e), ScaledToIntegerFromBelow(MantissaOf(d), 18 - e)};
}

// The doubles at which s is largest for its e: s grows with |d| while e
// stays, and e changes only from one binary exponent to the next and at a
// power of ten.
std::vector<double> LargestForTheirExponent() {
    std::vector<double> ends;
    for (int b = -1074; b <= 1023; ++b) ends.push_back(std::nextafter(std::ldexp(1.0, b + 1), 0.0));
    for (int k = -323; k <= 308; ++k)
        ends.push_back(std::nextafter(
            tables::kSmallestDoubleAtLeastPowerOfTen[k - tables::kSmallestDoubleAtLeastPowerOfTenFirst], 0.0));
    return ends;
}

TEST(WriterScaling, OneProductGivesSOrOneBelowIt) {
    std::vector<double> values = LargestForTheirExponent();
    for (double d : values) ASSERT_LT(ScaledBothWays(d).s, detail::writer::kLargestScaled) << std::hexfloat << d;
    std::mt19937_64 random(2026);
    for (int i = 0; i < 1000000; ++i) {
        const double any = std::bit_cast<double>(random() >> 1);
        if (std::isfinite(any) && any != 0) values.push_back(any);
    }
    for (double d : values) {
        const Scaled scaled = ScaledBothWays(d);
        ASSERT_TRUE(scaled.s == scaled.estimate || scaled.s == scaled.estimate + 1) << std::hexfloat << d;
    }
}

TEST(WriterScaling, RoundsSAsThePlainAlgorithmRoundsIt) {
    // On and beside the steps of 18 and of 19 digits, and where the two meet.
    using detail::Extended;
    const Extended ten = Extended::FromInteger(10), tenTo18 = tables::kPowersOfTenOnes[18];
    std::mt19937_64 random(18);
    std::vector<std::uint64_t> integers;
    for (std::uint64_t s = 999999999999999000; s <= 1000000000000010000; s += s < 1000000000000000010 ? 1 : 997)
        integers.push_back(s);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t eighteen = 100000000000000000 + random() % 900000000000000000;
        const std::uint64_t nineteen = 1000000000000000000 + random() % 1020000000000000000;
        for (std::uint64_t beside = 0; beside < 12; ++beside) {
            integers.push_back(eighteen - eighteen % 1000 + 494 + beside);
            integers.push_back(nineteen - nineteen % 10000 + 4989 + beside);
        }
    }
    for (const std::uint64_t s : integers) {
        Extended scaled = Extended::FromInteger(s);
        int exponent = 0;
        if (scaled >= tenTo18) {
            scaled = (scaled / ten).RoundedToInteger();
            ++exponent;
        }
        const std::uint64_t eighteen = scaled.IntegerValue();
        std::uint64_t fifteen = eighteen / 1000 + ((eighteen / 100) % 10 >= 5 ? 1 : 0);
        if (fifteen == 1000000000000000) {
            fifteen = 100000000000000;
            ++exponent;
        }
        const detail::writer::FifteenDigits rounded = detail::writer::RoundToFifteenDigits(s, 0).rounded;
        ASSERT_EQ(rounded.digits, fifteen) << s;
        ASSERT_EQ(rounded.exponent, exponent) << s;
    }
}

// How far s lies from the next step of its rounding to 15 digits, in units
// of s, negative where s lies on it or above, written out from the digits:
// with 18 the step is at ...500; with 19, where s / 10 rounded to even
// reaches ...500, at ...4995.
long long BesideAStep(std::uint64_t s) {
    const bool nineteen = s >= 1000000000000000000ULL;
    const std::uint64_t period = nineteen ? 10000 : 1000, step = nineteen ? 4995 : 500;
    const auto offset = static_cast<long long>((s + period - step) % period);  // 0 on the step
    return offset <= 1 ? -offset : static_cast<long long>(period) - offset;
}

TEST(WriterScaling, AtAndBesideTheRoundingStepsTheOneProductWritesWhatTheStepsWrite) {
    // Doubles of every magnitude and the values a calculator shows whose s
    // lies on a step or one unit from it, among them those whose estimate is
    // one below s on the step: the estimate alone would round them down.
    std::mt19937_64 random(1221);
    int estimateBelowTheStep = 0;
    for (int i = 0; i < 3000000; ++i) {
        const double any = std::bit_cast<double>(random() >> 1);
        const auto n = static_cast<double>(random() % 10000000000);
        const double shown = n / static_cast<double>(std::uint64_t{1} << (random() % 40));
        for (double d : {any, shown}) {
            if (!std::isfinite(d) || d == 0) continue;
            const Scaled scaled = ScaledBothWays(d);
            const long long beside = BesideAStep(scaled.s);
            if (beside > 1 || beside < -1) continue;
            estimateBelowTheStep += beside == 0 && scaled.estimate + 1 == scaled.s;
            ExpectSameAsReference(d);
            ExpectSameAsReference(-d);
        }
    }
    EXPECT_GT(estimateBelowTheStep, 100);
}

} // namespace
} // namespace dentaku
