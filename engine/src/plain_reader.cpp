// The plain reader: every digit accumulated in the extended format, every
// scale by the three tables. The fast reader must agree with it bit for bit.
#include "reading.h"

#include "extended/extended.h"
#include "reading_steps.h"

namespace dentaku {
namespace {

using detail::Extended;
using detail::reader::DigitValue;
using detail::reader::FinishInExtended;
using detail::reader::IsDigit;
using detail::reader::kNotANumber;
using detail::reader::ParseExponentToEnd;

const char* SkipDigits(const char* p, const char* end) {
    while (p != end && IsDigit(*p)) ++p;
    return p;
}

// N × 10 (rounded) + digit (rounded) for each digit. Returns false once N has
// left the extended range.
bool AccumulateDigits(const char* p, const char* end, Extended& n) {
    if (n.IsZero())
        while (p != end && *p == '0') ++p;  // 0 × 10 + 0 stays exactly 0
    for (; p != end; ++p) {
        n = n.TimesTenPlus(DigitValue(*p));
        if (!n.IsFinite()) return false;
    }
    return true;
}

} // namespace

[[gnu::noinline]] ReadResult detail::ReadNumberTextReference(std::string_view text, char decimalSeparator) noexcept {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const integerDigits = p;
    const char* const integerEnd = p = SkipDigits(p, end);
    const char* fractionDigits = p;
    if (p != end && *p == decimalSeparator) {
        fractionDigits = ++p;
        p = SkipDigits(p, end);
    }
    const char* const fractionEnd = p;
    int exponent;
    if (p == integerDigits || !ParseExponentToEnd(p, end, exponent)) return kNotANumber;

    Extended n;
    if (!AccumulateDigits(integerDigits, integerEnd, n) || !AccumulateDigits(fractionDigits, fractionEnd, n))
        return kNotANumber;
    return FinishInExtended(n, exponent - (fractionEnd - fractionDigits), negative);
}

} // namespace dentaku
