// The margins with which the reader's shortcuts take one product where the
// plain steps take several: for ScaleToDoubleByOneProduct how far, less
// three units of the product's 64th bit, the plain steps' result may lie
// from that product; for the estimates of ScaleShortMantissa and
// DivideByPowerOfTen the window around a double's midpoint they leave to the
// plain steps. Proved, not argued: tools/bounds/one_product_margin.py
// derives the least margin each needs from the generated table, in exact
// arithmetic, and the test engine.one-product-margin fails where one here is
// smaller.
#pragma once

#include <cstddef>

namespace dentaku::detail::reader {

// A mantissa below 2^64: exact before the scaling, whose two rounded steps
// the margin's three units already cover.
inline constexpr unsigned kExactMantissaMargin = 0;

// Mantissas of up to this many digits beyond their first `taken` take one
// product; the margin grows by one with each, and with it the share of
// results left to the plain steps (one in 30 here).
inline constexpr std::ptrdiff_t kDigitsForOneProduct = 27;

// A longer mantissa, valued from its first `taken` significant digits (21,
// or 20 where it has only 20) and scaled for the `rest` after them: the
// plain steps round twice for each digit after the 19th and once for each
// further one; the product starts from the 64 top bits of those digits.
constexpr unsigned LongMantissaMargin(int taken, std::ptrdiff_t rest) {
    return static_cast<unsigned>(2 * (taken - 19) + rest + 4);
}

// An estimate leaves the result to the plain steps where a midpoint between
// doubles lies from `below` units of its 64 bits (normalized) under it to
// `above` over it.
struct MidpointWindow {
    unsigned below, above;
};

// ScaleShortMantissa: a mantissa below 2^64 times the table entry's top 64
// bits.
inline constexpr MidpointWindow kShortMantissaWindow{2, 8};

// DivideByPowerOfTen: a mantissa below 2^64 times a 64-bit reciprocal of 10^k.
inline constexpr MidpointWindow kQuotientWindow{2, 8};

} // namespace dentaku::detail::reader
