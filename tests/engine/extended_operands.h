// Operands for holding SoftExtended against the x87, made from random words so
// that a seeded generator (the tests) and libFuzzer's bytes (the fuzzer) reach
// the same edges: exponents at both ends of the range and of the double range,
// significands with long runs of ones and zeros, and second operands placed
// where the operation's exact result lies on or next to a rounding midpoint,
// cancels, or leaves the range.
#pragma once

#include <bit>
#include <cstdint>

#include "extended/soft_extended.h"

namespace dentaku::testing {

// An operand's fields; what each type is built from.
struct ExtendedFields {
    std::uint16_t signExponent;
    std::uint64_t significand;
};

enum class Operation : unsigned {
    Add, Subtract, Multiply, Divide, Compare, ToDouble, FromDouble, FromInteger, RoundToInteger, TimesTenPlus,
    DivideByDivisor,  // by a divisor prepared in advance, on the operands of Divide
    Count
};

namespace operands {

constexpr int kBias = 16383;
constexpr int kMaxFinite = 0x7ffe;

// The integer bit is set exactly for the normal exponents: the encodings the
// arithmetic produces.
constexpr ExtendedFields Canonical(bool negative, int exponent, std::uint64_t significand) {
    if (exponent <= 0) {
        exponent = 0;
        significand &= ~(std::uint64_t{1} << 63);
    } else if (exponent > kMaxFinite) {
        exponent = 0x7fff;
        significand = std::uint64_t{1} << 63;
    } else {
        significand |= std::uint64_t{1} << 63;
    }
    return {static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent), significand};
}

// Runs of ones and zeros, as TestFloat makes them: start all ones or all
// zeros and flip a few random ranges.
constexpr std::uint64_t RunsOfBits(std::uint64_t word) {
    std::uint64_t bits = (word & 1) != 0 ? ~std::uint64_t{0} : 0;
    for (int i = 0; i < 3; ++i) {
        const unsigned from = (word >> (1 + 12 * i)) & 63, length = (word >> (7 + 12 * i)) & 63;
        const std::uint64_t run = length == 0 ? 0 : (~std::uint64_t{0} >> (64 - length)) << from;
        bits ^= run;
    }
    return bits;
}

constexpr std::uint64_t Significand(std::uint64_t shape, std::uint64_t word) {
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    switch (shape % 6) {
    case 0: return word;
    case 1: return RunsOfBits(word);
    case 2: return kTop | (std::uint64_t{1} << (word & 63)) | (word >> 58);  // few bits
    case 3: return kTop ^ (word & 0xfff) ^ ((word >> 12) << 52);             // ends only
    case 4: return (word & 1) != 0 ? kTop : ~std::uint64_t{0};                // a power of two, or all ones
    default: return kTop | 1 | (std::uint64_t{1} << (word & 63));            // a half and a last bit
    }
}

// Exponents near the ends of the format, of the double range and of 1.
constexpr int Exponent(std::uint64_t shape, std::uint64_t word) {
    const int near = static_cast<int>(word % 141) - 70;
    switch (shape % 8) {
    case 0: return near + 70;                      // extended subnormals and the smallest normals
    case 1: return kMaxFinite - 70 + near;         // the largest finite values, and beyond
    case 2: return kBias + near;                   // around 1
    case 3: return kBias - 1022 - 52 + near;       // double subnormals
    case 4: return kBias + 1023 + near % 4;        // the largest doubles
    case 5: return static_cast<int>(word % 0x7fff);  // anywhere
    case 6: return kBias - 1022 + near % 8;       // the smallest normal doubles
    default: return (word & 1) != 0 ? 0 : 0x7fff;  // zero or infinity
    }
}

constexpr ExtendedFields FromWords(std::uint64_t shape, std::uint64_t word) {
    const std::uint64_t significand = Significand(shape >> 1, word);
    const int exponent = Exponent(shape >> 4, word >> 8);
    if ((shape >> 7) % 8 == 7 && exponent == 0) return Canonical((shape & 1) != 0, 0, 0);  // a zero
    return Canonical((shape & 1) != 0, exponent, significand);
}

using detail::Uint128;

// A second operand tied to the first so that the exact result is awkward:
// a tie or near-tie of the rounding, exact or almost exact cancellation, a
// result beyond the range or below the double range.
constexpr ExtendedFields Related(Operation operation, ExtendedFields a, std::uint64_t shape, std::uint64_t word) {
    const int exponentA = a.signExponent & 0x7fff;
    const bool negative = (shape & 1) != 0;
    const int offset = static_cast<int>((shape >> 1) % 8) - 4;  // -4..3
    switch (operation) {
    case Operation::Add:
    case Operation::Subtract:
        switch ((shape >> 4) % 4) {
        case 0:  // 62..68 bits below: the rounding's half unit, exactly or nearly
            return Canonical(negative, exponentA - 65 + offset,
                             (shape & 0x100) != 0   ? std::uint64_t{1} << 63
                             : (shape & 0x200) != 0 ? (std::uint64_t{1} << 63) | (word >> (word % 64))
                                                    : word);
        case 1:  // the same value or nearly: cancellation
            return Canonical(negative, exponentA, a.significand ^ (word >> (word % 64)));
        case 2:  // one or two exponents apart: a carry or one bit of cancellation
            return Canonical(negative, exponentA + offset % 3, word);
        default:  // a value whose low bits fill exactly the bits a shift drops
            return Canonical(negative, exponentA - 64 - (offset & 3), ~std::uint64_t{0} >> (word % 4));
        }
    case Operation::Multiply: {
        // Exponents summing to the edges: overflow, or underflow to the
        // extended and the double subnormals.
        const int target = (shape >> 4) % 4 == 0   ? kMaxFinite + kBias + offset
                           : (shape >> 4) % 4 == 1 ? kBias - 63 + offset - static_cast<int>(word % 8)
                           : (shape >> 4) % 4 == 2 ? kBias + offset  // around the smallest normal
                                                   : 2 * kBias - 1022 - 53 + offset;
        const bool edge = (shape & 0x80) != 0;
        // significands of the form 2^63 + 2^k times an odd factor make
        // products whose low half is a single bit: ties and near-ties.
        // A square of a significand with few bits has few bits too.
        const std::uint64_t significand =
            (shape & 0x100) != 0   ? (std::uint64_t{1} << 63) | (std::uint64_t{1} << (word % 63)) | ((word >> 8) & 1)
            : (shape & 0x200) != 0 ? a.significand
            : (shape & 0x400) != 0 ? std::uint64_t{1} << 63
                                   : word;
        return Canonical(negative, edge ? target - exponentA : exponentA + offset, significand);
    }
    case Operation::Divide: {
        // a / b close to a midpoint: b × (a 65-bit odd number), cut to 64 bits.
        const std::uint64_t divisor = (word | (std::uint64_t{1} << 63)) & ~(std::uint64_t{0xff} >> (shape % 8));
        const int exponentB = (shape & 0x80) != 0 ? exponentA - kMaxFinite + kBias + offset     // overflow
                              : (shape & 0x100) != 0 ? exponentA + kBias - 1 - offset * 8  // underflow
                                                     : exponentA + offset;
        return Canonical(negative, exponentB, divisor);
    }
    default:  // comparisons: equal, neighbours, the other sign
        return Canonical(negative, exponentA, a.significand + static_cast<std::uint64_t>(offset % 2));
    }
}

// A dividend that makes a / divisor lie within a few units of a midpoint of
// the 64-bit grid: divisor × M / 2^65 for an odd 65-bit M (2 × high + 1),
// cut to an integer and nudged by a unit or two.
constexpr std::uint64_t NearMidpointDividend(std::uint64_t divisor, std::uint64_t word) {
    const std::uint64_t high = word | (std::uint64_t{1} << 63);
    const Uint128 product = static_cast<Uint128>(divisor) * high + (divisor >> 1);
    const int shift = (product >> 127) != 0 ? 64 : 63;  // a significand with its top bit set
    return static_cast<std::uint64_t>(product >> shift) + (word & 3) - 1;
}

} // namespace operands

// The first and second operand from four random words.
struct OperandPair {
    ExtendedFields a, b;
};

constexpr OperandPair MakeOperands(Operation operation, std::uint64_t w0, std::uint64_t w1, std::uint64_t w2,
                                   std::uint64_t w3) {
    if (operation == Operation::FromDouble || operation == Operation::FromInteger) {
        // Raw double bits, or an integer of any length.
        const std::uint64_t word = (w0 & 2) != 0 ? operands::RunsOfBits(w1) : w1;
        return {{0, operation == Operation::FromInteger ? word >> (w2 % 64) : word}, {0, 0}};
    }
    const Operation shape = operation == Operation::DivideByDivisor ? Operation::Divide : operation;
    ExtendedFields a = operands::FromWords(w0, w1);
    ExtendedFields b = (w0 >> 60) < 6 ? operands::Related(shape, a, w2, w3) : operands::FromWords(w2, w3);
    if (shape == Operation::Divide && (w0 >> 60) == 0) {
        a.significand = operands::NearMidpointDividend(b.significand, w3) | (std::uint64_t{1} << 63);
        a = operands::Canonical((a.signExponent & 0x8000) != 0, a.signExponent & 0x7fff, a.significand);
    }
    if (operation == Operation::TimesTenPlus) {  // the reader's accumulation: x >= 0, often large integers
        const int exponent = (w0 & 4) != 0 ? operands::kBias + 50 + static_cast<int>(w2 % 26)
                             : (w0 & 8) != 0 ? operands::kMaxFinite - static_cast<int>(w2 % 12)
                                             : a.signExponent & 0x7fff;
        std::uint64_t significand = a.significand;
        const int fractionBits = operands::kBias + 63 - exponent;
        if ((w0 & 16) != 0 && fractionBits > 0 && fractionBits < 64)  // an integer, as the reader makes them
            significand &= ~std::uint64_t{0} << fractionBits;
        a = operands::Canonical(false, exponent, significand);
        b = {0, w3 % 10};  // the digit
    }
    if (operation == Operation::RoundToInteger) {  // defined for x >= 0; around the units mostly
        const int exponent = (w0 & 4) != 0 ? operands::kBias - 2 + static_cast<int>(w2 % 68) : a.signExponent & 0x7fff;
        a = operands::Canonical(false, exponent, a.significand);
    }
    return {a, b};
}

} // namespace dentaku::testing
