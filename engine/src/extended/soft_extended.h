// The 80-bit extended format in integer arithmetic: a sign, a 15-bit biased
// exponent and a 64-bit significand with an explicit integer bit, exactly as
// the x87 stores it. Every operation rounds once to 64 significant bits,
// nearest with ties to even, over the format's own exponent range: results
// below it become extended subnormals, results beyond it infinities.
//
//   value = (-1)^sign × significand × 2^(exponent - 16383 - 63)   exponent 1..32766
//         = (-1)^sign × significand × 2^(1 - 16383 - 63)          exponent 0 (subnormal, zero)
//   exponent 32767: infinity (significand 2^63) or not a number
//
// Written by hand because no library offers this format without the x87 or
// the floating-point environment; no long double, no endianness assumed.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <utility>

#include "wide_integer.h"

namespace dentaku::detail {

class SoftExtended {
public:
    constexpr SoftExtended() = default;  // +0

    // The format's fields: sign in bit 15 of signExponent, the biased exponent below it.
    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand) {
        SoftExtended x;
        x.signExponent_ = signExponent;
        x.significand_ = significand;
        return x;
    }
    constexpr std::uint16_t SignExponent() const { return signExponent_; }
    constexpr std::uint64_t Significand() const { return significand_; }

    // Exact: every integer below 2^64 and every double has a representation.
    static constexpr SoftExtended FromInteger(std::uint64_t n) {
        if (n == 0) return {};
        const int leadingZeros = std::countl_zero(n);
        return FromBits(static_cast<std::uint16_t>(kBias + 63 - leadingZeros), n << leadingZeros);
    }
    static constexpr SoftExtended FromDouble(double d) {
        const auto bits = std::bit_cast<std::uint64_t>(d);
        const auto sign = static_cast<std::uint16_t>((bits >> 63) << 15);
        const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (biased == 0x7ff) {  // infinity, or a not-a-number with its payload kept, made quiet
            const std::uint64_t quiet = fraction == 0 ? 0 : kQuietBit;
            return FromBits(sign | kMaxExponent, kIntegerBit | quiet | (fraction << 11));
        }
        if (biased == 0) {
            if (fraction == 0) return FromBits(sign, 0);
            const int leadingZeros = std::countl_zero(fraction);  // 12 or more
            // fraction × 2^-1074, its top bit moved to bit 63
            return FromBits(static_cast<std::uint16_t>(sign | (kBias + 63 - 1074 - leadingZeros)),
                            fraction << leadingZeros);
        }
        return FromBits(static_cast<std::uint16_t>(sign | (biased - 1023 + kBias)),
                        (kIntegerBit | (fraction << 11)));
    }

    // Rounded once to a double, nearest with ties to even, to a subnormal or
    // zero below the double range and to infinity beyond it.
    constexpr double ToDouble() const {
        const std::uint64_t sign = static_cast<std::uint64_t>(signExponent_ >> 15) << 63;
        const int exponent = signExponent_ & kMaxExponent;
        if (exponent == kMaxExponent) {
            const std::uint64_t fraction = (significand_ << 1) >> 12;  // a NaN keeps its top payload
            return std::bit_cast<double>(sign | (std::uint64_t{0x7ff} << 52) | fraction |
                                         (fraction != 0 ? std::uint64_t{1} << 51 : 0));
        }
        if (significand_ == 0) return std::bit_cast<double>(sign);
        if ((significand_ & kIntegerBit) != 0) [[likely]]
            return std::bit_cast<double>(sign | DoubleBits(significand_, EffectiveExponent() - kBias - 63));
        // An extended subnormal, its significand normalized first.
        const int leadingZeros = std::countl_zero(significand_);
        return std::bit_cast<double>(
            sign | DoubleBits(significand_ << leadingZeros, EffectiveExponent() - kBias - 63 - leadingZeros));
    }

    constexpr bool IsZero() const { return (signExponent_ & kMaxExponent) == 0 && significand_ == 0; }
    constexpr bool IsFinite() const { return (signExponent_ & kMaxExponent) != kMaxExponent; }
    constexpr bool IsNegative() const { return (signExponent_ >> 15) != 0; }

    // The value of an integral 1 <= x < 2^64.
    constexpr std::uint64_t IntegerValue() const {
        return significand_ >> (63 - ((signExponent_ & kMaxExponent) - kBias));
    }

    // The nearest integer, ties to even, of a value x >= 0.
    constexpr SoftExtended RoundedToInteger() const {
        const int exponent = signExponent_ & kMaxExponent;
        if (exponent >= kBias + 63) return *this;  // no bits below the units
        if (exponent < kBias - 1) return {};       // below one half
        const int fractionBits = kBias + 63 - exponent;  // 1..64
        const Uint128 wide = (static_cast<Uint128>(significand_) << 64) >> fractionBits;
        auto integer = static_cast<std::uint64_t>(wide >> 64);
        const auto rest = static_cast<std::uint64_t>(wide);
        integer += RoundsUp(integer, rest);  // at most 2^63: no carry out
        return FromInteger(integer);
    }

    // (x × 10, rounded) + digit, rounded: the reader's step for each digit,
    // two roundings as two operations would make them, for digit 0..9.
    constexpr SoftExtended TimesTenPlus(unsigned digit) const {
        const unsigned signExponent = signExponent_;  // with the sign: a negative x takes the general path
        // From 2^65 up (and well below the largest values) the product's
        // last unit is at least 2^5, so a digit, below half of it, rounds
        // away: only the product's rounding is left. The reader's long
        // mantissas spend their digits here.
        if (signExponent - (kBias + 65) <= (kMaxExponent - 8) - (kBias + 65)) [[likely]] {
            // x × 10 is (x + x / 4) × 2^3: the sum of the significand and its
            // quarter, one bit longer where it carries out of 64 bits. No
            // multiplication and no variable shift on the way to the rounding.
            const std::uint64_t quarterBits = significand_ & 3;
            std::uint64_t sum = significand_ + (significand_ >> 2);
            const auto longer = static_cast<unsigned>(sum < significand_);
            const std::uint64_t longerMask = 0 - static_cast<std::uint64_t>(longer);  // no branch on it
            const std::uint64_t kept = ((kIntegerBit | (sum >> 1)) & longerMask) | (sum & ~longerMask);
            const std::uint64_t rest = ((((sum & 1) << 63) | (quarterBits << 61)) & longerMask) |
                                       ((quarterBits << 62) & ~longerMask);
            const RoundedSignificand rounded = RoundSignificand(kept, rest);
            const unsigned dropped = 3 + longer;
            return FromBits(static_cast<std::uint16_t>(signExponent + dropped + static_cast<unsigned>(rounded.carried)),
                            rounded.significand);
        }
        // An integer below 2^65: both roundings in 128-bit integers.
        if (signExponent <= kBias + 64 && (signExponent >= kBias || significand_ == 0)) {
            const int fractionBits = significand_ == 0 ? 0 : kBias + 63 - static_cast<int>(signExponent);  // -1..63
            const std::uint64_t fraction =
                fractionBits <= 0 ? 0 : significand_ & ((std::uint64_t{1} << fractionBits) - 1);
            if (fraction == 0) {
                const Uint128 integer = fractionBits < 0 ? static_cast<Uint128>(significand_) << 1
                                                         : static_cast<Uint128>(significand_ >> fractionBits);
                return FromWideInteger(RoundedTo64Bits(RoundedTo64Bits(integer * 10) + digit));
            }
        }
        return *this * FromInteger(10) + FromInteger(digit);
    }

    constexpr SoftExtended operator-() const {
        return FromBits(static_cast<std::uint16_t>(signExponent_ ^ kSignBit), significand_);
    }

    // A divisor known in advance, such as the scaling's powers of ten, with
    // the reciprocal of its significand: dividing by it takes multiplications
    // instead of a 128-by-64-bit division, and gives the same exact quotient
    // and remainder, so the same rounding as operator/.
    class Divisor;

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b, b.IsNegative()); }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return Add(a, b, !b.IsNegative()); }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return Multiply(a, b); }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return Divide(a, b); }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }
    friend constexpr SoftExtended operator/(SoftExtended a, const Divisor& b);
    SoftExtended& operator/=(const Divisor& b);

    friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        return !a.IsNaN() && !b.IsNaN() && a.OrderKey() == b.OrderKey();
    }
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
        if (a.IsNaN() || b.IsNaN()) return std::partial_ordering::unordered;
        return a.OrderKey() <=> b.OrderKey();
    }

private:
    static constexpr int kBias = 16383;
    static constexpr std::uint16_t kMaxExponent = 0x7fff;
    static constexpr std::uint16_t kSignBit = 0x8000;
    static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

    constexpr bool IsNaN() const { return !IsFinite() && (significand_ << 1) != 0; }
    // A subnormal has the exponent of the smallest normal, without the integer bit.
    constexpr int EffectiveExponent() const {
        const int exponent = signExponent_ & kMaxExponent;
        return exponent == 0 ? 1 : exponent;
    }
    // Orders values as numbers: for the format's own encodings the magnitude
    // grows with (exponent, significand), below 2^79; the key is 2^127 plus
    // or minus it, so both zeros map to 2^127 and unsigned order is numeric.
    constexpr Uint128 OrderKey() const {
        const Uint128 magnitude = (static_cast<Uint128>(signExponent_ & kMaxExponent) << 64) | significand_;
        const Uint128 middle = Uint128{1} << 127;
        return IsNegative() ? middle - magnitude : middle + magnitude;
    }

    static constexpr SoftExtended Infinity(std::uint16_t sign) { return FromBits(sign | kMaxExponent, kIntegerBit); }
    // What the x87 gives for an invalid operation with the exception masked.
    static constexpr SoftExtended DefaultNaN() { return FromBits(kSignBit | kMaxExponent, kIntegerBit | kQuietBit); }
    // A not-a-number operand passes through, made quiet; of two, the larger significand.
    static constexpr SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) {
        const SoftExtended chosen =
            !a.IsNaN() ? b : !b.IsNaN() ? a : ((a.significand_ | kQuietBit) >= (b.significand_ | kQuietBit) ? a : b);
        return FromBits(chosen.signExponent_, chosen.significand_ | kQuietBit);
    }

    // The format's one round-and-pack, in which every operation ends: the
    // exact result is significand × 2^(exponent - 16383 - 127), significand
    // not 0; a bit lost below significand's last bit must have been ORed into
    // that bit. Normal results are rounded by RoundNormal, which the common
    // cases call directly; subnormal ones here.
    static constexpr SoftExtended RoundAndPack(std::uint16_t sign, int exponent, Uint128 significand) {
        const int leadingZeros = CountLeadingZeros(significand);
        significand <<= leadingZeros;
        exponent -= leadingZeros;
        if (exponent >= 1) return exponent >= kMaxExponent ? Infinity(sign) : RoundNormal(sign, exponent, significand);
        // Below the normal range: onto the subnormals' grid, what is shifted
        // out kept as a sticky bit. No carry out of 64 bits; a carry into the
        // integer bit makes the smallest normal, exponent 1.
        const int shift = 1 - exponent;
        const bool lost = shift >= 128 ? true : (significand << (128 - shift)) != 0;
        significand = (shift >= 128 ? 0 : significand >> shift) | (lost ? 1 : 0);
        auto kept = static_cast<std::uint64_t>(significand >> 64);
        kept += RoundsUp(kept, static_cast<std::uint64_t>(significand));
        return FromBits(static_cast<std::uint16_t>(sign | (kept >> 63)), kept);
    }

    // The rounding of a normal result: a normalized significand (top bit set)
    // and an exponent of 1..32766 before rounding.
    static constexpr SoftExtended RoundNormal(std::uint16_t sign, int exponent, Uint128 significand) {
        const RoundedSignificand rounded =
            RoundSignificand(static_cast<std::uint64_t>(significand >> 64), static_cast<std::uint64_t>(significand));
        exponent += rounded.carried;
        if (exponent == kMaxExponent) [[unlikely]] return Infinity(sign);
        return FromBits(static_cast<std::uint16_t>(sign | exponent), rounded.significand);
    }

    // An integer v < 2^127 of at most 64 significant bits, exactly.
    static constexpr SoftExtended FromWideInteger(Uint128 v) {
        if (v == 0) return {};
        const int leadingZeros = CountLeadingZeros(v);
        return FromBits(static_cast<std::uint16_t>(kBias + 127 - leadingZeros),
                        static_cast<std::uint64_t>((v << leadingZeros) >> 64));
    }

    static constexpr int CountLeadingZeros(Uint128 x) {
        const auto high = static_cast<std::uint64_t>(x >> 64);
        return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
    }

    // a + b with b's sign taken as negativeB (so that a - b is a + (-b)).
    static constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool negativeB) {
        const auto signA = static_cast<std::uint16_t>(a.signExponent_ & kSignBit);
        const std::uint16_t signB = negativeB ? kSignBit : 0;
        if (signA == signB && IsNormal(a) && IsNormal(b)) return AddNormalMagnitudes(signA, a, b);
        if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
        if (!a.IsFinite() || !b.IsFinite()) {
            if (a.IsFinite()) return Infinity(signB);
            if (b.IsFinite() || signA == signB) return a;
            return DefaultNaN();  // infinity minus infinity
        }
        if (b.significand_ == 0) {
            if (a.significand_ != 0) return a;
            return FromBits(signA & signB, 0);  // -0 only for -0 + -0
        }
        if (a.significand_ == 0) return FromBits(static_cast<std::uint16_t>(signB | (b.signExponent_ & kMaxExponent)), b.significand_);

        int exponentA = a.EffectiveExponent(), exponentB = b.EffectiveExponent();
        std::uint16_t signLarger = signA, signSmaller = signB;
        std::uint64_t larger = a.significand_, smaller = b.significand_;
        if (exponentA < exponentB) {
            std::swap(exponentA, exponentB);
            std::swap(signLarger, signSmaller);
            std::swap(larger, smaller);
        }
        // One bit of headroom for a carry; 63 bits below the significand keep
        // a shifted operand exact up to a distance of 63, and where it is
        // farther, at most one bit of cancellation brings its sticky bit no
        // nearer the rounding than 60 bits.
        const Uint128 wideLarger = static_cast<Uint128>(larger) << 63;
        const int distance = exponentA - exponentB;
        Uint128 wideSmaller = static_cast<Uint128>(smaller) << 63;
        if (distance >= 128) {
            wideSmaller = 1;
        } else if (distance > 0) {
            const bool lost = (wideSmaller << (128 - distance)) != 0;
            wideSmaller = (wideSmaller >> distance) | (lost ? 1 : 0);
        }
        const int exponent = exponentA + 1;  // wideLarger's bit 126 has weight 2^(exponentA - 16383)
        if (signLarger == signSmaller) return RoundAndPack(signLarger, exponent, wideLarger + wideSmaller);
        if (wideLarger == wideSmaller) return {};  // exact cancellation is +0
        if (wideLarger > wideSmaller) return RoundAndPack(signLarger, exponent, wideLarger - wideSmaller);
        return RoundAndPack(signSmaller, exponent, wideSmaller - wideLarger);
    }

    static constexpr bool IsNormal(SoftExtended x) {
        return static_cast<unsigned>((x.signExponent_ & kMaxExponent) - 1) < kMaxExponent - 1u;
    }

    // The common case of a sum: two normal operands of one sign. Up to 63
    // exponents apart the sum is exact in 128 bits with a bit to spare, so
    // only its top bit needs finding; 65 or more apart the smaller is below
    // a quarter of the larger's last unit and the sum rounds to the larger.
    static constexpr SoftExtended AddNormalMagnitudes(std::uint16_t sign, SoftExtended a, SoftExtended b) {
        if ((a.signExponent_ & kMaxExponent) < (b.signExponent_ & kMaxExponent)) std::swap(a, b);
        const int exponent = a.signExponent_ & kMaxExponent;
        const int distance = exponent - (b.signExponent_ & kMaxExponent);
        if (distance >= 65) return FromBits(static_cast<std::uint16_t>(sign | exponent), a.significand_);
        if (distance == 64) return RoundAndPack(sign, exponent + 1,
                                                (static_cast<Uint128>(a.significand_) << 63) +
                                                    ((static_cast<Uint128>(b.significand_) << 63) >> 64 |
                                                     ((b.significand_ & 1) != 0 ? 1 : 0)));
        Uint128 sum = (static_cast<Uint128>(a.significand_) << 63) + ((static_cast<Uint128>(b.significand_) << 63) >> distance);
        const int carry = static_cast<int>(sum >> 127);  // the top bit is at 127 or 126
        sum <<= 1 - carry;
        if (exponent + carry >= kMaxExponent) return Infinity(sign);
        return RoundNormal(sign, exponent + carry, sum);
    }

    static constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b) {
        const auto sign = static_cast<std::uint16_t>((a.signExponent_ ^ b.signExponent_) & kSignBit);
        const int exponentA = a.signExponent_ & kMaxExponent, exponentB = b.signExponent_ & kMaxExponent;
        // The common case, two normal operands and a normal product: the
        // product of two significands in [2^63, 2^64) has its top bit at 127
        // or 126, so normalizing is a shift by 0 or 1.
        const int exponent = exponentA + exponentB - kBias + 1;  // of the product, as RoundAndPack takes it
        const auto isNormal = [](int e) { return static_cast<unsigned>(e - 1) < kMaxExponent - 1u; };
        if (isNormal(exponentA) && isNormal(exponentB) && exponent > 1 && exponent < kMaxExponent) {
            Uint128 product = static_cast<Uint128>(a.significand_) * b.significand_;
            const int shift = static_cast<int>(~static_cast<std::uint64_t>(product >> 127) & 1);
            product <<= shift;
            return RoundNormal(sign, exponent - shift, product);
        }
        return MultiplyOtherOperands(a, b);
    }

    // Out of line, so that the common case stays small where it is inlined.
    [[gnu::noinline]] static constexpr SoftExtended MultiplyOtherOperands(SoftExtended a, SoftExtended b) {
        const auto sign = static_cast<std::uint16_t>((a.signExponent_ ^ b.signExponent_) & kSignBit);
        if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
        if (!a.IsFinite() || !b.IsFinite()) {
            if (a.significand_ == 0 || b.significand_ == 0) return DefaultNaN();  // zero times infinity
            return Infinity(sign);
        }
        if (a.significand_ == 0 || b.significand_ == 0) return FromBits(sign, 0);
        const Uint128 product = static_cast<Uint128>(a.significand_) * b.significand_;
        // product × 2^(eA + eB - 2 × 16383 - 126)
        return RoundAndPack(sign, a.EffectiveExponent() + b.EffectiveExponent() - kBias + 1, product);
    }

    [[gnu::noinline]] static constexpr SoftExtended Divide(SoftExtended a, SoftExtended b) {
        const auto sign = static_cast<std::uint16_t>((a.signExponent_ ^ b.signExponent_) & kSignBit);
        if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
        if (!a.IsFinite()) return b.IsFinite() ? Infinity(sign) : DefaultNaN();
        if (!b.IsFinite()) return FromBits(sign, 0);
        if (b.significand_ == 0) return a.significand_ == 0 ? DefaultNaN() : Infinity(sign);
        if (a.significand_ == 0) return FromBits(sign, 0);

        // Both significands normalized to [2^63, 2^64), subnormals included.
        const int shiftA = std::countl_zero(a.significand_), shiftB = std::countl_zero(b.significand_);
        const std::uint64_t dividend = a.significand_ << shiftA, divisor = b.significand_ << shiftB;
        const int exponentDifference = (a.EffectiveExponent() - shiftA) - (b.EffectiveExponent() - shiftB);
        // The quotient of 2^64 × dividend / divisor has 65 bits, or 64 when
        // dividend < divisor; then one more bit is taken from the remainder,
        // so that a rounding bit lies below the 64 kept. The last bit says
        // whether anything remains.
        const Uint128 numerator = static_cast<Uint128>(dividend) << 64;
        Uint128 quotient = numerator / divisor;
        Uint128 remainder = numerator % divisor;
        int exponent = exponentDifference + kBias + 127 - 64;  // quotient × 2^(exponent - 16383 - 127)
        if (dividend < divisor) {
            remainder <<= 1;
            const bool bit = remainder >= divisor;
            quotient = (quotient << 1) | (bit ? 1 : 0);
            if (bit) remainder -= divisor;
            --exponent;
        }
        return RoundAndPack(sign, exponent - 1, (quotient << 1) | (remainder != 0 ? 1 : 0));
    }

    static constexpr SoftExtended DivideBy(SoftExtended a, const Divisor& b);

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

class SoftExtended::Divisor {
public:
    constexpr explicit Divisor(SoftExtended value)
        : value_(value), reciprocal_(IsNormal(value) && (value.significand_ & kIntegerBit) != 0
                                         ? ReciprocalOf(value.significand_)
                                         : 0) {}

private:
    friend class SoftExtended;
    SoftExtended value_;
    std::uint64_t reciprocal_;  // 0: none, divided by the general operation
};

// a / b through b's reciprocal where a and b are normal and the quotient
// stays normal; elsewhere the general division.
constexpr SoftExtended SoftExtended::DivideBy(SoftExtended a, const Divisor& b) {
    const std::uint64_t dividend = a.significand_, divisor = b.value_.significand_;
    // The quotient's exponent where dividend >= divisor; one less otherwise.
    const int exponent = (a.signExponent_ & kMaxExponent) - (b.value_.signExponent_ & kMaxExponent) + kBias;
    if (b.reciprocal_ == 0 || !IsNormal(a) || (dividend & kIntegerBit) == 0 || exponent < 2 ||
        exponent >= kMaxExponent) [[unlikely]] {
        return Divide(a, b.value_);
    }
    const auto sign = static_cast<std::uint16_t>((a.signExponent_ ^ b.value_.signExponent_) & kSignBit);
    const SignificandQuotient quotient = DivideSignificands(dividend, divisor, b.reciprocal_);
    return RoundNormal(sign, exponent - 1 + static_cast<int>(quotient.atLeastOne),
                       (static_cast<Uint128>(quotient.kept) << 64) | quotient.rest);
}

constexpr SoftExtended operator/(SoftExtended a, const SoftExtended::Divisor& b) { return SoftExtended::DivideBy(a, b); }
inline SoftExtended& SoftExtended::operator/=(const Divisor& b) { return *this = *this / b; }

} // namespace dentaku::detail
