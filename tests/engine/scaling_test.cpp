// The scaling's steps in integers against the extended operations they stand
// for, on the engine's own extended type: bit for bit, for every factor of
// the tables, and the one-product estimate against the steps wherever it
// claims a result.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "bits.h"
#include "powers_of_ten.h"
#include "scaling.h"

namespace dentaku::detail {
namespace {

using testing::Bits;

constexpr int kBiasAndPoint = 16383 + 63;

Extended Packed(UnpackedExtended x) {
    return Extended::FromBits(static_cast<std::uint16_t>(x.exponent + kBiasAndPoint), x.significand);
}

// Significands at both ends, and random ones whose low bits are all ones or
// all zeros, where products and quotients land on or next to ties.
std::uint64_t Significand(std::mt19937_64& rng) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    switch (rng() % 4) {
    case 0: {
        if (rng() % 3 == 0) return top;
        const std::uint64_t shift = rng() % 64 + 1;  // 64: no low ones (a shift by 64 is undefined)
        return top | (shift == 64 ? 0 : ~std::uint64_t{0} >> shift);
    }
    case 1: return top | (rng() >> (rng() % 40)) << (rng() % 40);
    default: return top | rng();
    }
}

template <std::size_t N>
void ExpectStepsMatch(const tables::ScalingFactor (&factors)[N], const Extended (&powers)[N]) {
    std::mt19937_64 rng(N);
    for (std::size_t i = 0; i < N; ++i) {
        for (int j = 0; j < 3000; ++j) {
            const UnpackedExtended x{Significand(rng), -63 + static_cast<int>(rng() % 200) - 100};
            const UnpackedExtended product = MultiplyRounded(x, factors[i]);
            const UnpackedExtended quotient = DivideRounded(x, factors[i]);
            const Extended expectedProduct = Packed(x) * powers[i];
            const Extended expectedQuotient = Packed(x) / powers[i];
            ASSERT_EQ(Packed(product).SignExponent(), expectedProduct.SignExponent()) << i << ' ' << x.significand;
            ASSERT_EQ(Packed(product).Significand(), expectedProduct.Significand()) << i << ' ' << x.significand;
            ASSERT_EQ(Packed(quotient).SignExponent(), expectedQuotient.SignExponent()) << i << ' ' << x.significand;
            ASSERT_EQ(Packed(quotient).Significand(), expectedQuotient.Significand()) << i << ' ' << x.significand;
        }
    }
}

TEST(ScalingInIntegers, StepsRoundAsTheExtendedOperations) {
    ExpectStepsMatch(tables::kScalingFactorsOnes, tables::kPowersOfTenOnes);
    ExpectStepsMatch(tables::kScalingFactorsThirtyTwos, tables::kPowersOfTenThirtyTwos);
    ExpectStepsMatch(tables::kScalingFactorsFiveTwelves, tables::kPowersOfTenFiveTwelves);
}

TEST(ScalingInIntegers, ResultsMatchTheExtendedScalingAndEstimatesTheSteps) {
    // Integers of every length, every scale from below the doubles to above
    // them: the steps give the extended scaling's double wherever they give
    // one, and the one product gives the steps' double wherever it gives one.
    std::mt19937_64 rng(7);
    int byOneProduct = 0, total = 0;
    for (int scale = tables::kFirstOneFactorScaling - 40; scale <= tables::kLastOneFactorScaling + 40; ++scale) {
        for (int j = 0; j < 300; ++j) {
            const std::uint64_t n = Significand(rng) >> (rng() % 64);
            const int leadingZeros = std::countl_zero(n);
            const UnpackedExtended x{n << leadingZeros, -leadingZeros};
            const double expected = ScaleByPowerOfTen(Extended::FromInteger(n), scale).ToDouble();
            double bySteps = 0, estimated = 0;
            if (ScaleToDouble(x, scale, bySteps)) {
                ASSERT_EQ(Bits(bySteps), Bits(expected)) << n << "e" << scale;
            }
            ++total;
            const bool inRange = scale >= tables::kFirstOneFactorScaling && scale <= tables::kLastOneFactorScaling;
            if (inRange && ScaleToDoubleByOneProduct(x, scale, 0, estimated)) {
                ++byOneProduct;
                ASSERT_EQ(Bits(estimated), Bits(expected)) << n << "e" << scale;
            }
        }
    }
    EXPECT_GT(byOneProduct, total / 2);  // the doubles' share of these scales, less the rare hard cases
}

} // namespace
} // namespace dentaku::detail
