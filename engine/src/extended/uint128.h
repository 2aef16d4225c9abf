// Unsigned 128-bit integers for the integer arithmetic of the engine: the
// compiler's unsigned __int128 where it has one (64-bit targets), else
// PortableUint128, two 64-bit words with the same arithmetic modulo 2^128
// (32-bit targets such as i686 Windows, where GCC has no __int128).
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace dentaku::detail {

class PortableUint128 {
public:
    constexpr PortableUint128() = default;
    // From any integer as the built-in type converts: negatives wrap.
    template <std::integral T>
    constexpr PortableUint128(T v) : low_(static_cast<std::uint64_t>(v)) {  // NOLINT(google-explicit-constructor)
        if constexpr (std::is_signed_v<T>) high_ = v < 0 ? ~std::uint64_t{0} : 0;
    }
    static constexpr PortableUint128 FromWords(std::uint64_t high, std::uint64_t low) {
        PortableUint128 v;
        v.high_ = high;
        v.low_ = low;
        return v;
    }
    // To a narrower integer as the built-in type converts: the low bits.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr explicit operator T() const {
        return static_cast<T>(low_);
    }
    constexpr std::uint64_t High() const { return high_; }
    constexpr std::uint64_t Low() const { return low_; }

    friend constexpr bool operator==(const PortableUint128&, const PortableUint128&) = default;
    friend constexpr std::strong_ordering operator<=>(const PortableUint128& a, const PortableUint128& b) {
        if (a.high_ != b.high_) return a.high_ <=> b.high_;
        return a.low_ <=> b.low_;
    }

    friend constexpr PortableUint128 operator~(PortableUint128 a) { return FromWords(~a.high_, ~a.low_); }
    friend constexpr PortableUint128 operator|(PortableUint128 a, PortableUint128 b) {
        return FromWords(a.high_ | b.high_, a.low_ | b.low_);
    }
    friend constexpr PortableUint128 operator&(PortableUint128 a, PortableUint128 b) {
        return FromWords(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr PortableUint128 operator^(PortableUint128 a, PortableUint128 b) {
        return FromWords(a.high_ ^ b.high_, a.low_ ^ b.low_);
    }
    friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) {
        const std::uint64_t low = a.low_ + b.low_;
        return FromWords(a.high_ + b.high_ + static_cast<std::uint64_t>(low < a.low_), low);
    }
    friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b) {
        return FromWords(a.high_ - b.high_ - static_cast<std::uint64_t>(a.low_ < b.low_), a.low_ - b.low_);
    }
    // Shifts by 0..127 bits, as the built-in type allows.
    friend constexpr PortableUint128 operator<<(PortableUint128 a, int n) {
        if (n == 0) return a;
        if (n >= 64) return FromWords(a.low_ << (n - 64), 0);
        return FromWords((a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n);
    }
    friend constexpr PortableUint128 operator>>(PortableUint128 a, int n) {
        if (n == 0) return a;
        if (n >= 64) return FromWords(0, a.high_ >> (n - 64));
        return FromWords(a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n)));
    }
    friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b) {
        PortableUint128 product = WideProduct(a.low_, b.low_);
        product.high_ += a.low_ * b.high_ + a.high_ * b.low_;
        return product;
    }
    friend constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b) {
        PortableUint128 remainder;
        return Divide(a, b, remainder);
    }
    friend constexpr PortableUint128 operator%(PortableUint128 a, PortableUint128 b) {
        PortableUint128 remainder;
        Divide(a, b, remainder);
        return remainder;
    }

    constexpr PortableUint128& operator<<=(int n) { return *this = *this << n; }
    constexpr PortableUint128& operator>>=(int n) { return *this = *this >> n; }
    constexpr PortableUint128& operator+=(PortableUint128 b) { return *this = *this + b; }
    constexpr PortableUint128& operator-=(PortableUint128 b) { return *this = *this - b; }
    constexpr PortableUint128& operator*=(PortableUint128 b) { return *this = *this * b; }
    constexpr PortableUint128& operator|=(PortableUint128 b) { return *this = *this | b; }
    constexpr PortableUint128& operator&=(PortableUint128 b) { return *this = *this & b; }

private:
    // The full product of two words, from four products of 32-bit halves.
    static constexpr PortableUint128 WideProduct(std::uint64_t a, std::uint64_t b) {
        constexpr std::uint64_t kHalf = 0xffffffffU;
        const std::uint64_t lowLow = (a & kHalf) * (b & kHalf);
        const std::uint64_t highLow = (a >> 32) * (b & kHalf);
        const std::uint64_t lowHigh = (a & kHalf) * (b >> 32);
        const std::uint64_t highHigh = (a >> 32) * (b >> 32);
        const std::uint64_t middle = (lowLow >> 32) + (highLow & kHalf) + (lowHigh & kHalf);  // below 3 × 2^32
        return FromWords(highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
                         (middle << 32) | (lowLow & kHalf));
    }

    // Long division, one bit a step from the dividend's highest set bit; the
    // word division where both fit in one word. b must not be 0.
    static constexpr PortableUint128 Divide(PortableUint128 a, PortableUint128 b, PortableUint128& remainder) {
        if (a.high_ == 0 && b.high_ == 0) {
            remainder = a.low_ % b.low_;
            return a.low_ / b.low_;
        }
        remainder = a;
        if (a < b) return 0;
        remainder = 0;
        const int bits = a.high_ != 0 ? 128 - std::countl_zero(a.high_) : 64 - std::countl_zero(a.low_);
        PortableUint128 quotient;
        for (int i = bits - 1; i >= 0; --i) {
            // A remainder of 2^127 or more doubled is still below 2b: the
            // subtraction modulo 2^128 gives it.
            const bool carry = (remainder.high_ >> 63) != 0;
            remainder = (remainder << 1) | ((a >> i).low_ & 1);
            quotient <<= 1;
            if (carry || remainder >= b) {
                remainder -= b;
                quotient.low_ |= 1;
            }
        }
        return quotient;
    }

    // High word first: the defaulted == compares in this order.
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(DENTAKU_PORTABLE_UINT128)
__extension__ typedef unsigned __int128 Uint128;
#else
using Uint128 = PortableUint128;
#endif

} // namespace dentaku::detail
