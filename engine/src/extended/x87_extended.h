// The 80-bit extended format on the x87 unit, through long double: the same
// operations as SoftExtended, each one x87 instruction rounding to 64
// significant bits (the precision control Linux sets), with every
// floating-point exception masked. Only where long double is that format.
#pragma once

#include <cfloat>
#include <compare>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "long double is not the x87 80-bit extended format");

namespace dentaku::detail {

class X87Extended {
public:
    constexpr X87Extended() = default;  // +0

    // The format's fields: sign in bit 15 of signExponent, the biased exponent below it.
    static constexpr X87Extended FromBits(std::uint16_t signExponent, std::uint64_t significand) {
        if (std::is_constant_evaluated()) return X87Extended(ConstantFromBits(signExponent, significand));
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &significand, 8);  // x86: little-endian, significand first
        std::memcpy(bytes + 8, &signExponent, 2);
        long double value;
        std::memcpy(&value, bytes, sizeof value);
        return X87Extended(value);
    }
    std::uint16_t SignExponent() const {
        std::uint16_t signExponent;
        std::memcpy(&signExponent, Bytes().bytes + 8, 2);
        return signExponent;
    }
    std::uint64_t Significand() const {
        std::uint64_t significand;
        std::memcpy(&significand, Bytes().bytes, 8);
        return significand;
    }

    static constexpr X87Extended FromInteger(std::uint64_t n) { return X87Extended(static_cast<long double>(n)); }
    static constexpr X87Extended FromDouble(double d) { return X87Extended(static_cast<long double>(d)); }
    double ToDouble() const { return static_cast<double>(value_); }

    constexpr bool IsZero() const { return value_ == 0.0L; }
    constexpr bool IsFinite() const { return value_ - value_ == 0.0L; }
    bool IsNegative() const { return (SignExponent() >> 15) != 0; }

    // The value of an integral 1 <= x < 2^64, read off its significand
    // (cheaper than a conversion, which changes the x87 rounding mode).
    std::uint64_t IntegerValue() const { return Significand() >> (63 - ((SignExponent() & 0x7fff) - 16383)); }

    // The nearest integer, ties to even, of a value x >= 0: below 2^63,
    // adding 2^63 leaves a unit in the last place of exactly 1 (cheaper than
    // frndint).
    constexpr X87Extended RoundedToInteger() const {
        constexpr long double kTwoTo63 = 0x1p63L;
        return X87Extended(value_ < kTwoTo63 ? (value_ + kTwoTo63) - kTwoTo63 : value_);
    }

    // (x × 10, rounded) + digit, rounded: the reader's step for each digit.
    constexpr X87Extended TimesTenPlus(unsigned digit) const {
        return X87Extended(value_ * 10.0L + static_cast<long double>(digit));
    }

    constexpr X87Extended operator-() const { return X87Extended(-value_); }
    friend constexpr X87Extended operator+(X87Extended a, X87Extended b) { return X87Extended(a.value_ + b.value_); }
    friend constexpr X87Extended operator-(X87Extended a, X87Extended b) { return X87Extended(a.value_ - b.value_); }
    friend constexpr X87Extended operator*(X87Extended a, X87Extended b) { return X87Extended(a.value_ * b.value_); }
    friend constexpr X87Extended operator/(X87Extended a, X87Extended b) { return X87Extended(a.value_ / b.value_); }
    X87Extended& operator+=(X87Extended b) { return *this = *this + b; }
    X87Extended& operator-=(X87Extended b) { return *this = *this - b; }
    X87Extended& operator*=(X87Extended b) { return *this = *this * b; }
    X87Extended& operator/=(X87Extended b) { return *this = *this / b; }

    class Divisor;
    friend constexpr X87Extended operator/(X87Extended a, const Divisor& b);
    X87Extended& operator/=(const Divisor& b);

    friend constexpr bool operator==(X87Extended a, X87Extended b) { return a.value_ == b.value_; }
    friend constexpr std::partial_ordering operator<=>(X87Extended a, X87Extended b) { return a.value_ <=> b.value_; }

private:
    constexpr explicit X87Extended(long double value) : value_(value) {}

    struct Representation {
        unsigned char bytes[sizeof(long double)];
    };
    Representation Bytes() const {
        Representation r;
        std::memcpy(r.bytes, &value_, sizeof r.bytes);
        return r;
    }

    // For tables built by the compiler: significand × 2^(exponent - 16383 - 63)
    // by exact multiplications by powers of two. Normal values only.
    static constexpr long double ConstantFromBits(std::uint16_t signExponent, std::uint64_t significand) {
        int power = (signExponent & 0x7fff) - 16383 - 63;
        long double value = static_cast<long double>(significand);
        long double factor = power < 0 ? 0.5L : 2.0L;
        for (unsigned n = static_cast<unsigned>(power < 0 ? -power : power); n != 0; n >>= 1) {
            if ((n & 1) != 0) value *= factor;
            if (n > 1) factor *= factor;  // never beyond the powers needed, which stay in range
        }
        return (signExponent >> 15) != 0 ? -value : value;
    }

    long double value_ = 0.0L;
};

// A divisor known in advance (see SoftExtended::Divisor); the x87 needs
// nothing prepared.
class X87Extended::Divisor {
public:
    constexpr explicit Divisor(X87Extended value) : value_(value) {}

private:
    friend constexpr X87Extended operator/(X87Extended a, const Divisor& b);
    X87Extended value_;
};

constexpr X87Extended operator/(X87Extended a, const X87Extended::Divisor& b) { return a / b.value_; }
inline X87Extended& X87Extended::operator/=(const Divisor& b) { return *this = *this / b; }

} // namespace dentaku::detail
