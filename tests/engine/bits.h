// Doubles in tests are written as IEEE bit patterns or hex floats, never as
// decimals, so that an expectation cannot itself be misread.
#pragma once

#include <bit>
#include <cstdint>

namespace dentaku::testing {

inline std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }
inline double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

} // namespace dentaku::testing
