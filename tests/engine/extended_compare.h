// One operation on SoftExtended and on the x87 with the same operands, the
// results compared bit for bit. Only where long double is the x87 format.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "extended_operands.h"
#include "extended/soft_extended.h"
#include "extended/x87_extended.h"

namespace dentaku::testing {

inline const char* OperationName(Operation operation) {
    static constexpr const char* kNames[] = {"add", "subtract", "multiply", "divide", "compare",
                                             "to double", "from double", "from integer", "round to integer", "times ten plus",
                                             "divide by divisor"};
    return kNames[static_cast<unsigned>(operation)];
}

inline std::string Hex(ExtendedFields x) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", static_cast<unsigned>(x.signExponent),
                  static_cast<unsigned long long>(x.significand));
    return text;
}

namespace compare {

template <class T>
ExtendedFields Fields(T x) {
    return {x.SignExponent(), x.Significand()};
}

// What an operation gives, as comparable bits: an extended value, a double,
// or the three comparisons.
template <class T>
ExtendedFields Run(Operation operation, ExtendedFields a, ExtendedFields b) {
    const T x = T::FromBits(a.signExponent, a.significand), y = T::FromBits(b.signExponent, b.significand);
    switch (operation) {
    case Operation::Add: return Fields(x + y);
    case Operation::Subtract: return Fields(x - y);
    case Operation::Multiply: return Fields(x * y);
    case Operation::Divide: return Fields(x / y);
    case Operation::Compare:
        return {static_cast<std::uint16_t>((x < y ? 1 : 0) | (x == y ? 2 : 0) | (x > y ? 4 : 0) |
                                           (x <= y ? 8 : 0) | (x >= y ? 16 : 0) | (x.IsZero() ? 32 : 0) |
                                           (x.IsFinite() ? 64 : 0) | (x.IsNegative() ? 128 : 0)),
                0};
    case Operation::ToDouble: return {0, std::bit_cast<std::uint64_t>(x.ToDouble())};
    case Operation::FromDouble: return Fields(T::FromDouble(std::bit_cast<double>(a.significand)));
    case Operation::FromInteger: {
        const T n = T::FromInteger(a.significand);  // and back, exactly
        return {n.SignExponent(), n.IsZero() ? 0 : n.IntegerValue()};
    }
    case Operation::RoundToInteger: return Fields(x.RoundedToInteger());
    case Operation::TimesTenPlus: return Fields(x.TimesTenPlus(static_cast<unsigned>(b.significand)));
    case Operation::DivideByDivisor: return Fields(x / typename T::Divisor(y));
    default: return {0, 0};
    }
}

} // namespace compare

// Empty when both types give the same bits; otherwise says what differed.
inline std::string DescribeDifference(Operation operation, ExtendedFields a, ExtendedFields b) {
    const ExtendedFields soft = compare::Run<detail::SoftExtended>(operation, a, b);
    const ExtendedFields x87 = compare::Run<detail::X87Extended>(operation, a, b);
    if (soft.signExponent == x87.signExponent && soft.significand == x87.significand) return {};
    return std::string(OperationName(operation)) + " of " + Hex(a) + " and " + Hex(b) + ": software " + Hex(soft) +
           ", x87 " + Hex(x87);
}

} // namespace dentaku::testing
