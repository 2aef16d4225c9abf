/*
 * Turns one button press into a new state: Step sends Equals to EqualsStep and the operators to
 * OperatorStep, and both choose the arithmetic by the state's pending code, not by the button
 * pressed now. The entry text is the right-hand operand. The caller's state is only read and the
 * result is built locally, so an exception leaves nothing half changed.
 */
#include "dentaku/calculator.h"

#include <cmath>

#include "dentaku/exceptions.h"
#include "dentaku/number_text.h"
#include "extended/extended.h"

namespace dentaku {
namespace {

using detail::Extended;

// Each operation forms its result in extended precision and rounds it to a
// double; a result beyond the double range is an overflow, detected here
// rather than by a processor trap.
double ToDouble(Extended result) {
    const double rounded = result.ToDouble();
    if (std::isinf(rounded)) throw EOverflow(std::string(kOverflowMessage));
    return rounded;
}

double Sum(double v, double a) { return ToDouble(Extended::FromDouble(v) + Extended::FromDouble(a)); }
double Difference(double a, double v) { return ToDouble(Extended::FromDouble(a) - Extended::FromDouble(v)); }
double Product(double v, double a) { return ToDouble(Extended::FromDouble(v) * Extended::FromDouble(a)); }

double Quotient(double a, double v) {
    if (v == 0.0) {
        if (a == 0.0) throw EInvalidOp(std::string(kInvalidOpMessage));
        throw EZeroDivide(std::string(kZeroDivideMessage));
    }
    return ToDouble(Extended::FromDouble(a) / Extended::FromDouble(v));
}

constexpr double CodeOf(Button button) { return static_cast<double>(static_cast<int>(button)); }

StepResult OperatorStep(const CalculatorState& state, std::string_view entry, Button button, char separator) {
    const double a = state.Accumulator;
    const double pending = state.PendingOp;
    // Parsing waits until a branch calls this, so the "0" guard can compare the raw text first.
    const auto v = [&] { return StrToFloat(entry, separator); };

    // The accumulator carries over unless a branch replaces it: after a division by "0" it stays
    // as it was, while the new operator still becomes pending.
    StepResult result{{a, CodeOf(button)}, std::nullopt};
    if (pending == 4.0) {
        if (entry == kZeroEntryText)
            result.entryText.emplace(kDivisionByZeroText);
        else
            result.state.Accumulator = Quotient(a, v());
    } else if (pending == 0.0) {
        const bool adds = button == Button::Add || button == Button::Subtract;
        // With 5 accumulated and entry "2", Add or Subtract gives 7, while Multiply or Divide
        // drops the 5 and gives 2.
        result.state.Accumulator = adds ? Sum(v(), a) : v();
    } else if (pending == 1.0) {
        result.state.Accumulator = Sum(v(), a);
    } else if (pending == 2.0) {
        result.state.Accumulator = Difference(a, v());
    } else if (pending == 3.0) {
        result.state.Accumulator = Product(v(), a);
    }
    return result;
}

StepResult EqualsStep(const CalculatorState& state, std::string_view entry, char separator) {
    const double a = state.Accumulator;
    const double pending = state.PendingOp;
    const auto v = [&] { return StrToFloat(entry, separator); };
    const auto show = [&](double x) { return FloatToStr(x, separator); };

    // Equals clears both fields whatever was pending. With nothing pending the entry is not even
    // parsed, so malformed text raises no error here.
    StepResult result{{0.0, 0.0}, std::nullopt};
    if (pending == 1.0) {
        result.entryText = show(Sum(v(), a));
    } else if (pending == 2.0) {
        result.entryText = show(Difference(a, v()));
    } else if (pending == 3.0) {
        result.entryText = show(Product(v(), a));
    } else if (pending == 4.0) {
        if (entry == kZeroEntryText)
            result.entryText.emplace(kDivisionByZeroText);
        else
            result.entryText = show(Quotient(a, v()));
    }
    return result;
}

} // namespace

StepResult Step(const CalculatorState& state, std::string_view entryText, Button button, char decimalSeparator) {
    if (button == Button::Equals) return EqualsStep(state, entryText, decimalSeparator);
    return OperatorStep(state, entryText, button, decimalSeparator);
}

} // namespace dentaku
