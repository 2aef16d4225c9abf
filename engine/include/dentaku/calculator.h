// The calculator's steps: a pure function of (state, entry text, button)
// giving the new state and, where it changes, the new entry text; or an
// exception, in which case nothing has changed.
//
// Operations settle strictly left to right as operator buttons are pressed:
//     "2" +  "3" *  "4" =   shows "20"
//     "8" /  "0" =          shows "∞ 計算できません" (only the exact text "0")
//     "8" /  "0.0" =        throws EZeroDivide; state and entry as they were
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dentaku {

// The buttons; the values are the pending-operation codes their steps record
// (Equals records none).
enum class Button { Add = 1, Subtract = 2, Multiply = 3, Divide = 4, Equals = 0 };

// Codes of PendingOp: a double holding 0 (none), 1 (+), 2 (-), 3 (*), 4 (/).
struct CalculatorState {
    double Accumulator = 0.0;
    double PendingOp = 0.0;
};

// The text written instead of a result for a division by the entry "0".
inline constexpr std::string_view kDivisionByZeroText = "∞ 計算できません";
// Only this exact entry text counts as a zero divisor for that guard.
inline constexpr std::string_view kZeroEntryText = "0";

struct StepResult {
    CalculatorState state;
    std::optional<std::string> entryText;  // set only when the step writes the entry
};

// One press of a button. Throws EConvertError, EOverflow, EZeroDivide or
// EInvalidOp; nothing else.
StepResult Step(const CalculatorState& state, std::string_view entryText, Button button,
                char decimalSeparator);

} // namespace dentaku
