// Prints the reader's one-product margins, a line per shape of mantissa it
// takes one product for, for tools/bounds/one_product_margin.py to hold
// against the margins it derives from the table.
#include <cstddef>
#include <cstdio>

#include "one_product_margin.h"

int main() {
    using namespace dentaku::detail::reader;
    std::printf("exact %u\n", kExactMantissaMargin);
    std::printf("long 20 0 %u\n", LongMantissaMargin(20, 0));  // only 20 digits: none after them
    for (std::ptrdiff_t rest = 0; rest <= kDigitsForOneProduct; ++rest)
        std::printf("long 21 %td %u\n", rest, LongMantissaMargin(21, rest));
    std::printf("short-below %u\nshort-above %u\n", kShortMantissaWindow.below, kShortMantissaWindow.above);
    std::printf("quotient-below %u\nquotient-above %u\n", kQuotientWindow.below, kQuotientWindow.above);
    return 0;
}
