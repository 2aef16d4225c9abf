// Fuzzes sequences of calculator steps against a model of the calculator's
// rules: the state, the entry and the separator are carried from step to
// step; each step's entry is kept, typed anew from a list of telling texts,
// a random double written as text, or random bytes.
//
// Checked for every step:
//   - Step takes its state by const reference and leaves it as it was.
//   - A throwing step throws one of the four failures with its message, where
//     and only where the model fails; it gives no result, so the state and
//     entry stay (the driver keeps them).
//   - A successful step gives the model's state bit for bit, writes the entry
//     exactly when the model does and with the model's text; its state is
//     finite and its PendingOp one of 0..4.
// The model reads with ReadNumberText and writes with WriteNumberText (both
// fuzzed on their own) and computes in long double, the 64-bit-significand
// format, then rounds to double.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checks.h"
#include "dentaku/calculator.h"
#include "dentaku/exceptions.h"
#include "dentaku/number_text.h"

namespace {

using namespace dentaku;
using dentaku::fuzz::Check;

enum class Failure { None, Convert, Overflow, ZeroDivide, InvalidOp };

struct Outcome {
    Failure failure = Failure::None;
    CalculatorState state;
    std::optional<std::string> entry;
};

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Rounds an extended result to double; values at or beyond
// 2^1024 - 2^970 round to infinity, which is the overflow failure.
bool RoundToDouble(long double r, double& out) {
    if (std::fabs(r) >= 0x1.fffffffffffff8p1023L) return false;
    out = static_cast<double>(r);
    return true;
}

Outcome Model(const CalculatorState& s, const std::string& entry, Button button, char sep) {
    Outcome o;
    o.state = s;
    const double p = s.PendingOp;
    const bool equals = button == Button::Equals;
    const bool divisionByTextZero = p == 4.0 && entry == kZeroEntryText;
    const bool reads = equals ? (p != 0.0 && !divisionByTextZero) : !divisionByTextZero;

    double v = 0.0;
    if (reads) {
        const ReadResult r = ReadNumberText(entry, sep);
        if (r.status == ReadStatus::NotANumber) return {Failure::Convert, s, {}};
        if (r.status == ReadStatus::Overflow) return {Failure::Overflow, s, {}};
        v = r.value;
    }
    const long double a = s.Accumulator, x = v;
    long double r = 0;
    bool computes = true;
    if (divisionByTextZero) {
        computes = false;
    } else if (p == 4.0) {
        if (v == 0.0) return {a == 0 ? Failure::InvalidOp : Failure::ZeroDivide, s, {}};
        r = a / x;
    } else if (p == 1.0) {
        r = x + a;
    } else if (p == 2.0) {
        r = a - x;
    } else if (p == 3.0) {
        r = x * a;
    } else if (equals) {  // nothing pending
        computes = false;
    } else {
        r = (button == Button::Add || button == Button::Subtract) ? x + a : x;
    }
    double result = s.Accumulator;
    if (computes && !RoundToDouble(r, result)) return {Failure::Overflow, s, {}};

    if (equals) {
        o.state = CalculatorState{};
        if (divisionByTextZero) {
            o.entry = std::string(kDivisionByZeroText);
        } else if (computes) {
            char text[kMaxNumberTextLength];
            o.entry = std::string(text, WriteNumberText(result, sep, text));
        }
    } else {
        o.state.Accumulator = result;
        o.state.PendingOp = static_cast<double>(static_cast<int>(button));
        if (divisionByTextZero) o.entry = std::string(kDivisionByZeroText);
    }
    return o;
}

Failure Classify(const Exception& e) {
    const std::string_view name = e.ClassName();
    if (name == "EConvertError") return Failure::Convert;
    if (name == "EOverflow") return Failure::Overflow;
    if (name == "EZeroDivide") return Failure::ZeroDivide;
    if (name == "EInvalidOp") return Failure::InvalidOp;
    fuzz::Fail("unexpected failure class", name);
}

std::string ExpectedMessage(Failure f, const std::string& entry) {
    switch (f) {
    case Failure::Convert: return fuzz::ExpectedNotAFloatMessage(entry);
    case Failure::Overflow: return std::string(kOverflowMessage);
    case Failure::ZeroDivide: return std::string(kZeroDivideMessage);
    case Failure::InvalidOp: return std::string(kInvalidOpMessage);
    case Failure::None: break;
    }
    return {};
}

constexpr std::array<std::string_view, 28> kTexts = {
    "0", "0.0", "-0", "+0", " 0", "00", "0e5", ".", "", "1", "-1", "2", "3", "10", "0.5",
    "1e200", "1e-200", "-1e300", "1e-300", "1e308", "1.7976931348623157e308", "4.9e-324",
    "2.2250738585072014e-308", "1e309", "x", "1,5", "1.5", "∞ 計算できません",
};

std::string NextEntry(FuzzedDataProvider& in, const std::string& current, char sep) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return current;
    case 1: return std::string(kTexts[in.ConsumeIntegralInRange<std::size_t>(0, kTexts.size() - 1)]);
    case 2: {
        const double d = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        if (!std::isfinite(d)) return current;
        char text[kMaxNumberTextLength];
        return std::string(text, WriteNumberText(d, sep, text));
    }
    default: return in.ConsumeRandomLengthString(64);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const char sep = in.ConsumeBool() ? ',' : '.';
    CalculatorState state;
    std::string entry;
    constexpr std::array<Button, 5> kButtons = {Button::Add, Button::Subtract, Button::Multiply,
                                                Button::Divide, Button::Equals};
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) {
        entry = NextEntry(in, entry, sep);
        const Button button = kButtons[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
        const CalculatorState before = state;
        const Outcome expected = Model(state, entry, button, sep);
        try {
            const StepResult got = Step(state, entry, button, sep);
            Check(Bits(state.Accumulator) == Bits(before.Accumulator) &&
                      Bits(state.PendingOp) == Bits(before.PendingOp),
                  "Step changed the state it was given", entry);
            Check(expected.failure == Failure::None, "Step succeeded where it should fail", entry);
            Check(Bits(got.state.Accumulator) == Bits(expected.state.Accumulator),
                  "Accumulator differs from the model", entry);
            Check(Bits(got.state.PendingOp) == Bits(expected.state.PendingOp),
                  "PendingOp differs from the model", entry);
            Check(std::isfinite(got.state.Accumulator), "Accumulator not finite", entry);
            const double p = got.state.PendingOp;
            Check(p == 0 || p == 1 || p == 2 || p == 3 || p == 4, "PendingOp out of 0..4", entry);
            Check(got.entryText.has_value() == expected.entry.has_value(),
                  "entry written where it should not be, or not written", entry);
            if (got.entryText) {
                Check(*got.entryText == *expected.entry, "entry text differs from the model",
                      *got.entryText);
                entry = *got.entryText;
            }
            state = got.state;
        } catch (const Exception& e) {
            Check(Bits(state.Accumulator) == Bits(before.Accumulator) &&
                      Bits(state.PendingOp) == Bits(before.PendingOp),
                  "a failed Step changed the state it was given", entry);
            const Failure f = Classify(e);
            Check(f == expected.failure, "failure differs from the model", e.ClassName());
            Check(e.Message() == ExpectedMessage(f, entry), "failure message", e.Message());
        }
    }
    return 0;
}
