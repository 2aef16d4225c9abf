// PortableUint128, the 128-bit integer of targets without one (32-bit x86),
// against the compiler's unsigned __int128 where there is one: every
// operation, on operands chosen for carries, borrows and shifts across the
// word boundary and on random ones of every length. Where there is none, the
// engine's own tests run on it.
#include "extended/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#if defined(__SIZEOF_INT128__)
namespace dentaku::detail {
namespace {

__extension__ typedef unsigned __int128 Native;

PortableUint128 Portable(Native v) {
    return PortableUint128::FromWords(static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v));
}

::testing::AssertionResult Same(PortableUint128 p, Native n) {
    if (p.High() == static_cast<std::uint64_t>(n >> 64) && p.Low() == static_cast<std::uint64_t>(n)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "got " << p.High() << ":" << p.Low() << ", want "
                                         << static_cast<std::uint64_t>(n >> 64) << ":" << static_cast<std::uint64_t>(n);
}

std::vector<Native> Operands() {
    const Native one = 1;
    const Native top = ~Native{0};
    std::vector<Native> values{0, 1, 2, 3, 10, (one << 32) - 1, one << 32, (one << 63) - 1, one << 63,
                               (one << 64) - 1, one << 64, (one << 64) + 1, (one << 96) + 12345,
                               (one << 127) - 1, one << 127, (one << 127) + 1, top - 1, top,
                               Native{0xffffffffffffffffULL} * 0xffffffffffffffffULL};
    std::mt19937_64 random(8317);
    for (int i = 0; i < 200; ++i) {
        const Native any = (static_cast<Native>(random()) << 64) | random();
        values.push_back(any >> (random() % 128));
    }
    return values;
}

TEST(PortableUint128, ArithmeticMatchesTheBuiltInType) {
    const std::vector<Native> values = Operands();
    for (const Native a : values) {
        for (const Native b : values) {
            const PortableUint128 pa = Portable(a), pb = Portable(b);
            ASSERT_TRUE(Same(pa + pb, a + b));
            ASSERT_TRUE(Same(pa - pb, a - b));
            ASSERT_TRUE(Same(pa * pb, a * b));
            ASSERT_TRUE(Same(pa | pb, a | b));
            ASSERT_TRUE(Same(pa & pb, a & b));
            ASSERT_TRUE(Same(pa ^ pb, a ^ b));
            ASSERT_EQ(pa <=> pb, a <=> b);
            ASSERT_EQ(pa == pb, a == b);
            if (b != 0) {
                ASSERT_TRUE(Same(pa / pb, a / b));
                ASSERT_TRUE(Same(pa % pb, a % b));
            }
        }
    }
}

TEST(PortableUint128, ShiftsAndConversionsMatchTheBuiltInType) {
    for (const Native a : Operands()) {
        const PortableUint128 pa = Portable(a);
        for (int n = 0; n < 128; ++n) {
            ASSERT_TRUE(Same(pa << n, a << n)) << n;
            ASSERT_TRUE(Same(pa >> n, a >> n)) << n;
        }
        ASSERT_TRUE(Same(~pa, ~a));
        EXPECT_EQ(static_cast<std::uint64_t>(pa), static_cast<std::uint64_t>(a));
        EXPECT_EQ(static_cast<std::uint32_t>(pa), static_cast<std::uint32_t>(a));
        EXPECT_EQ(static_cast<int>(pa >> 127), static_cast<int>(a >> 127));
    }
    // From integers as the built-in type converts them: negatives wrap.
    EXPECT_TRUE(Same(PortableUint128(-1), static_cast<Native>(-1)));
    EXPECT_TRUE(Same(PortableUint128(-12345LL), static_cast<Native>(-12345LL)));
    EXPECT_TRUE(Same(PortableUint128(0xfedcba9876543210ULL), static_cast<Native>(0xfedcba9876543210ULL)));
}

} // namespace
} // namespace dentaku::detail
#endif
