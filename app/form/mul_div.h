// The integer scaling the layout follows the screen's resolution and the
// font's height by.
#pragma once

namespace dentaku::form {

// a × b / c rounded to the nearest whole number, halves away from zero (c > 0).
//     MulDiv(-12, 120, 96) -> -15    MulDiv(168, 13, 12) -> 182    MulDiv(5, 1, 2) -> 3
constexpr int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long magnitude = (2 * (product < 0 ? -product : product) + c) / (2LL * c);
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

} // namespace dentaku::form
