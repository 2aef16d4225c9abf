#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "extended_operands.h"
#include "extended/soft_extended.h"
#if DENTAKU_HAVE_X87_EXTENDED
#include "extended_compare.h"
#endif

namespace dentaku {
namespace {

using detail::SoftExtended;
using testing::ExtendedFields;
using testing::Operation;

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint16_t kOne = 0x3fff;  // biased exponent of 1

SoftExtended Make(ExtendedFields f) { return SoftExtended::FromBits(f.signExponent, f.significand); }

// The hard cases of each operation, with the result worked out by hand.
struct HardCase {
    const char* name;
    Operation operation;
    ExtendedFields a, b;
    ExtendedFields expected;  // for ToDouble: the double's bits in significand
};

void PrintTo(const HardCase& c, std::ostream* os) { *os << c.name; }

const HardCase kHardCases[] = {
    // 1 + 2^-64 lies halfway between 1 and its successor: 1 is even.
    {"AddTieStaysEven", Operation::Add, {kOne, kTop}, {kOne - 64, kTop}, {kOne, kTop}},
    // (1 + 2^-63) + 2^-64: halfway again, the odd neighbour rounds up.
    {"AddTieRoundsUpToEven", Operation::Add, {kOne, kTop + 1}, {kOne - 64, kTop}, {kOne, kTop + 2}},
    // A sticky bit 127 places down makes it more than half.
    {"AddAboveTieRoundsUp", Operation::Add, {kOne, kTop}, {kOne - 64, kTop + 1}, {kOne, kTop + 1}},
    // (2 - 2^-63) + 2^-64 carries out of the significand into the exponent.
    {"AddCarriesIntoExponent", Operation::Add, {kOne, ~std::uint64_t{0}}, {kOne - 64, kTop}, {kOne + 1, kTop}},
    // x - x is +0, whatever x.
    {"SubtractCancelsToPositiveZero", Operation::Subtract, {0x8123, 0x9abcdef012345678}, {0x8123, 0x9abcdef012345678}, {0, 0}},
    // 1 - 2^-65 is halfway between 1 - 2^-64 (odd) and 1.
    {"SubtractBorrowTieGoesToOne", Operation::Subtract, {kOne, kTop}, {kOne - 65, kTop}, {kOne, kTop}},
    // Far apart: 1 - 2^-200 rounds back to 1.
    {"SubtractFarBelowHalfUnit", Operation::Subtract, {kOne, kTop}, {kOne - 200, kTop}, {kOne, kTop}},
    // Largest subnormal plus the smallest: exactly the smallest normal.
    {"SubnormalSumBecomesNormal", Operation::Add, {0, ~std::uint64_t{0} >> 1}, {0, 1}, {1, kTop}},
    {"MultiplyOverflowsToInfinity", Operation::Multiply, {0x7ffe, ~std::uint64_t{0}}, {0x4000, kTop}, {0x7fff, kTop}},
    // 2^-16382 × 1/2: the largest power of two among the subnormals.
    {"MultiplyUnderflowsToSubnormal", Operation::Multiply, {1, kTop}, {kOne - 1, kTop}, {0, kTop >> 1}},
    // Half the smallest subnormal is a tie between 0 (even) and it.
    {"MultiplySubnormalTieToZero", Operation::Multiply, {0, 1}, {kOne - 1, kTop}, {0, 0}},
    // 3/2 of the smallest subnormal: a tie between 1 and 2 units, 2 is even.
    {"MultiplySubnormalTieToEven", Operation::Multiply, {0, 3}, {kOne - 1, kTop}, {0, 2}},
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1: above the midpoint below 2^128 - 2^64.
    {"MultiplyAllOnes", Operation::Multiply, {kOne, ~std::uint64_t{0}}, {kOne, ~std::uint64_t{0}}, {kOne + 1, ~std::uint64_t{0} - 1}},
    // 1/3 = 0.0101...: the bit after the 64th is 1 with more behind it.
    {"DivideOneThird", Operation::Divide, {kOne, kTop}, {kOne + 1, 0xC000000000000000}, {kOne - 2, 0xAAAAAAAAAAAAAAAB}},
    // 1/7 = 0.001001...: the bit after the 64th is 0.
    {"DivideOneSeventhTruncates", Operation::Divide, {kOne, kTop}, {kOne + 2, 0xE000000000000000}, {kOne - 3, 0x9249249249249249}},
    // The same through a prepared divisor, both sides of a quotient of 1.
    {"DivisorOneThird", Operation::DivideByDivisor, {kOne, kTop}, {kOne + 1, 0xC000000000000000}, {kOne - 2, 0xAAAAAAAAAAAAAAAB}},
    {"DivisorOneSeventhTruncates", Operation::DivideByDivisor, {kOne, kTop}, {kOne + 2, 0xE000000000000000}, {kOne - 3, 0x9249249249249249}},
    {"DivisorFourThirds", Operation::DivideByDivisor, {kOne + 1, kTop}, {kOne, 0xC000000000000000}, {kOne, 0xAAAAAAAAAAAAAAAB}},
    {"DivisorTenthRoundsUp", Operation::DivideByDivisor, {kOne, kTop}, {kOne + 3, 0xA000000000000000}, {kOne - 4, 0xCCCCCCCCCCCCCCCD}},
    {"DivisorExactQuotient", Operation::DivideByDivisor, {kOne + 3, 0xF000000000000000}, {kOne + 3, 0xA000000000000000}, {kOne, 0xC000000000000000}},
    {"DivideByZeroIsInfinity", Operation::Divide, {0x8000 | kOne, kTop}, {0, 0}, {0xffff, kTop}},
    // The x87's default not-a-number.
    {"ZeroByZeroIsIndefinite", Operation::Divide, {0, 0}, {0, 0}, {0xffff, 0xC000000000000000}},
    // 1 + 2^-53 is halfway between 1 and the next double.
    {"ToDoubleTieStaysEven", Operation::ToDouble, {kOne, kTop + (1 << 10)}, {}, {0, 0x3ff0000000000000}},
    {"ToDoubleTieRoundsUp", Operation::ToDouble, {kOne, kTop + (3 << 10)}, {}, {0, 0x3ff0000000000002}},
    // 1.5 × 2^-1074: halfway between one and two units of the subnormals.
    {"ToDoubleSubnormalTie", Operation::ToDouble, {kOne - 1074, 0xC000000000000000}, {}, {0, 2}},
    // 2^-1075 is half the smallest subnormal: to 0; a little more: to it.
    {"ToDoubleHalfSmallestIsZero", Operation::ToDouble, {kOne - 1075, kTop}, {}, {0, 0}},
    {"ToDoubleAboveHalfSmallest", Operation::ToDouble, {kOne - 1075, kTop + 1}, {}, {0, 1}},
    // Far below the double range, the sign stays.
    {"ToDoubleNegativeUnderflow", Operation::ToDouble, {0x8000 | 100, kTop}, {}, {0, kTop}},
    // 2^1024 - 2^970 is halfway between the largest double and 2^1024.
    {"ToDoubleOverflowAtHalfway", Operation::ToDouble, {kOne + 1023, ~std::uint64_t{0} << 10}, {}, {0, 0x7ff0000000000000}},
    {"ToDoubleLargestBelowHalfway", Operation::ToDouble, {kOne + 1023, (~std::uint64_t{0} << 10) - 1}, {}, {0, 0x7fefffffffffffff}},
    // The smallest subnormal double, normalized in the extended format.
    {"FromDoubleSmallestSubnormal", Operation::FromDouble, {0, 1}, {}, {kOne - 1074, kTop}},
    // 2.5 and 3.5 are ties: to 2 and 4; just above one half: to 1.
    {"RoundToIntegerTieDown", Operation::RoundToInteger, {kOne + 1, 0xA000000000000000}, {}, {kOne + 1, kTop}},
    {"RoundToIntegerTieUp", Operation::RoundToInteger, {kOne + 1, 0xE000000000000000}, {}, {kOne + 2, kTop}},
    {"RoundToIntegerAboveHalf", Operation::RoundToInteger, {kOne - 1, kTop + 1}, {}, {kOne, kTop}},
    {"RoundToIntegerHalfIsZero", Operation::RoundToInteger, {kOne - 1, kTop}, {}, {0, 0}},
    // 2^63 - 1/2: the tie goes to 2^63, even.
    {"RoundToIntegerCarriesToTwoTo63", Operation::RoundToInteger, {kOne + 62, ~std::uint64_t{0}}, {}, {kOne + 63, kTop}},
    {"FromDoubleNegativeZero", Operation::FromDouble, {0, kTop}, {}, {0x8000, 0}},
};

ExtendedFields RunSoft(const HardCase& c) {
    const SoftExtended a = Make(c.a), b = Make(c.b);
    SoftExtended r;
    switch (c.operation) {
    case Operation::Add: r = a + b; break;
    case Operation::Subtract: r = a - b; break;
    case Operation::Multiply: r = a * b; break;
    case Operation::Divide: r = a / b; break;
    case Operation::DivideByDivisor: r = a / SoftExtended::Divisor(b); break;
    case Operation::ToDouble: return {0, std::bit_cast<std::uint64_t>(a.ToDouble())};
    case Operation::FromDouble: r = SoftExtended::FromDouble(std::bit_cast<double>(c.a.significand)); break;
    case Operation::RoundToInteger: r = a.RoundedToInteger(); break;
    default: ADD_FAILURE() << "no such hard case";
    }
    return {r.SignExponent(), r.Significand()};
}

class SoftExtendedHardCases : public ::testing::TestWithParam<HardCase> {};

TEST_P(SoftExtendedHardCases, GivesTheWorkedOutBits) {
    const HardCase& c = GetParam();
    const ExtendedFields r = RunSoft(c);
    EXPECT_EQ(r.signExponent, c.expected.signExponent);
    EXPECT_EQ(r.significand, c.expected.significand) << std::hex << r.significand;
#if DENTAKU_HAVE_X87_EXTENDED
    // The x87 agrees: the hand-worked expectation is the format's.
    EXPECT_EQ(testing::DescribeDifference(c.operation, c.a, c.b), "");
#endif
}

INSTANTIATE_TEST_SUITE_P(Rounding, SoftExtendedHardCases, ::testing::ValuesIn(kHardCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SoftExtended, IntegersAndComparisons) {
    EXPECT_EQ(SoftExtended::FromInteger(~std::uint64_t{0}).IntegerValue(), ~std::uint64_t{0});
    EXPECT_EQ(SoftExtended::FromInteger(1).SignExponent(), kOne);
    EXPECT_TRUE(SoftExtended::FromDouble(-0.0) == SoftExtended{});
    EXPECT_TRUE(SoftExtended::FromDouble(-1.0) < SoftExtended::FromDouble(-0.5));
    EXPECT_TRUE(SoftExtended::FromBits(0, 1) > SoftExtended::FromDouble(-0.0));
    EXPECT_FALSE(SoftExtended::FromBits(0x7fff, kTop).IsFinite());
}

#if DENTAKU_HAVE_X87_EXTENDED
// Every operation against the x87 on operands from a fixed seed; the fuzzer
// dentaku-fuzz-extended runs the same comparison on libFuzzer's inputs.
TEST(SoftExtendedAgainstX87, SameBitsOnGeneratedOperands) {
    constexpr int kCasesPerOperation = 200000;
    std::mt19937_64 random(20261218);
    for (unsigned op = 0; op < static_cast<unsigned>(Operation::Count); ++op) {
        const auto operation = static_cast<Operation>(op);
        int differences = 0;
        for (int i = 0; i < kCasesPerOperation && differences < 5; ++i) {
            const std::uint64_t w0 = random(), w1 = random(), w2 = random(), w3 = random();
            const testing::OperandPair pair = testing::MakeOperands(operation, w0, w1, w2, w3);
            const std::string difference = testing::DescribeDifference(operation, pair.a, pair.b);
            if (!difference.empty()) {
                ADD_FAILURE() << difference;
                ++differences;
            }
        }
    }
}
#endif

} // namespace
} // namespace dentaku
