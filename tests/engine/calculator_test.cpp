/*
 * Plays sequences of typing and button presses through Step and checks what the entry shows and
 * what the calculator keeps. A Session carries the state and the entry text from one press to the
 * next, as Step takes both and returns their successors. One table lists sequences that succeed,
 * with the final entry, accumulator and pending operation; the other lists a press that must throw
 * and leave all three untouched. The last tests call Step directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bits.h"
#include "dentaku/calculator.h"
#include "dentaku/exceptions.h"

namespace dentaku {
namespace {

using testing::Bits;

// A user at the window: typing replaces the entry text, a press runs a step.
struct Action {
    // Having a value is what marks the action as typing, even when the text is empty; button is
    // then not looked at.
    std::optional<std::string> typed;
    char button = 0;
};
Action Type(std::string text) { return {std::move(text), 0}; }
Action Press(char button) { return {std::nullopt, button}; }

// Any character other than the four operators presses equals, so a slip in a table does not show
// up as an error here.
Button ButtonOf(char c) {
    switch (c) {
    case '+': return Button::Add;
    case '-': return Button::Subtract;
    case '*': return Button::Multiply;
    case '/': return Button::Divide;
    default: return Button::Equals;
    }
}

struct Session {
    CalculatorState state;
    std::string entry;

    void Do(const Action& action) {
        if (action.typed) {
            entry = *action.typed;
            return;
        }
        // Step comes before both assignments, so when it throws neither member is assigned.
        // FailsAndChangesNothing builds on that.
        StepResult result = Step(state, entry, ButtonOf(action.button), '.');
        state = result.state;
        // No entry text in the result means the entry stays: after 5 and + it still shows 5.
        if (result.entryText) entry = std::move(*result.entryText);
    }
    void Do(const std::vector<Action>& actions) {
        for (const Action& a : actions) Do(a);
    }
};

struct SequenceCase {
    const char* name;
    std::vector<Action> actions;
    std::string entry;            // shown afterwards
    // Compared as bits because == calls -0 and +0 equal, and the cases with -0 depend on telling
    // them apart.
    std::uint64_t accumulator;    // bits
    // 0 when nothing is pending; the table expects 1 after +, 2 after - and 3 after *.
    double pendingOp;
};

// googletest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class CalculatorSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(CalculatorSequenceTest, ShowsAndKeeps) {
    const SequenceCase& c = GetParam();
    Session session;
    session.Do(c.actions);
    EXPECT_EQ(session.entry, c.entry);
    EXPECT_EQ(Bits(session.state.Accumulator), c.accumulator) << std::hexfloat << session.state.Accumulator;
    EXPECT_EQ(session.state.PendingOp, c.pendingOp);
}

constexpr std::uint64_t kZero = 0;
// 8 is 1.0 × 2^3, so the exponent field is 1023 + 3 = 0x402; 10 is 1.25 × 2^3 and differs only in
// the fraction, which gives the 4 after it.
constexpr std::uint64_t kEight = 0x4020000000000000;
constexpr std::uint64_t kTen = 0x4024000000000000;

// A second operator runs the pending one on the entry still showing: 5 + - computes 5 + 5 = 10 and
// leaves subtraction pending, and equals then gives 10 - 5 = 5. Each sequence ending in equals
// leaves the accumulator at +0 with nothing pending.
INSTANTIATE_TEST_SUITE_P(Sequences, CalculatorSequenceTest, ::testing::Values(
    SequenceCase{"EqualsAtStartChangesNothing", {Press('='), Press('=')}, "", kZero, 0},
    SequenceCase{"LeftToRight", {Type("2"), Press('+'), Type("3"), Press('*'), Type("4"), Press('=')}, "20", kZero, 0},
    SequenceCase{"Subtract", {Type("7"), Press('-'), Type("2"), Press('=')}, "5", kZero, 0},
    SequenceCase{"SubtractTakesAccumulatorFirst", {Type("2"), Press('-'), Type("7"), Press('=')}, "-5", kZero, 0},
    SequenceCase{"DivideThirds", {Type("1"), Press('/'), Type("3"), Press('=')}, "0.333333333333333", kZero, 0},
    SequenceCase{"DivideTakesAccumulatorFirst", {Type("8"), Press('/'), Type("2"), Press('=')}, "4", kZero, 0},
    SequenceCase{"OperatorKeepsEntry", {Type("5"), Press('+'), Press('+')}, "5", kTen, 1},
    SequenceCase{"OperatorKeepsEntryThenEquals", {Type("5"), Press('+'), Press('+'), Press('=')}, "15", kZero, 0},
    SequenceCase{"OperatorSwitch", {Type("5"), Press('+'), Press('-')}, "5", kTen, 2},
    SequenceCase{"OperatorSwitchThenEquals", {Type("5"), Press('+'), Press('-'), Press('=')}, "5", kZero, 0},
    SequenceCase{"ResultIsNextOperand",
                 {Type("2"), Press('*'), Type("3"), Press('='), Press('+'), Type("4"), Press('=')}, "10", kZero, 0},
    SequenceCase{"DivideByZeroTextShowsMessage", {Type("8"), Press('/'), Type("0"), Press('=')},
                 "∞ 計算できません", kZero, 0},
    SequenceCase{"DivideByZeroTextKeepsAccumulator", {Type("8"), Press('/'), Type("0"), Press('*')},
                 "∞ 計算できません", kEight, 3},
    SequenceCase{"DivideByZeroTextThenGoOn",
                 {Type("8"), Press('/'), Type("0"), Press('*'), Type("2"), Press('=')}, "16", kZero, 0},
    SequenceCase{"UnderflowIsNoFailure", {Type("1e-200"), Press('*'), Type("1e-200"), Press('=')}, "0", kZero, 0},
    SequenceCase{"NegativeZeroTimesFive", {Type("-0"), Press('*'), Type("5"), Press('=')}, "0", kZero, 0},
    // With nothing pending "*" and "/" store the entry itself, "+" and "-" the entry plus +0.
    SequenceCase{"MultiplyStoresEntryItself", {Type("-0"), Press('*')}, "-0", 0x8000000000000000, 3},
    SequenceCase{"AddStoresEntryPlusZero", {Type("-0"), Press('+')}, "-0", kZero, 1},
    // Extended precision, then one rounding to a double: 0.1 + 0.2 is 0.30000000000000004.
    SequenceCase{"ExtendedThenDouble", {Type("0.1"), Press('+'), Type("0.2"), Press('+')}, "0.2",
                 0x3fd3333333333334, 1}));

// The actions in before must all succeed, as they run outside the try block; only the press of
// button may throw.
struct FailureCase {
    const char* name;
    std::vector<Action> before;
    char button;                  // the press that fails
    const char* className;
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CalculatorFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CalculatorFailureTest, FailsAndChangesNothing) {
    const FailureCase& c = GetParam();
    Session session;
    session.Do(c.before);
    // A full copy taken just before the failing press, for the three comparisons at the end.
    const Session before = session;
    try {
        session.Do(Press(c.button));
        // Records the failure and returns from the test, so the comparisons below run only after
        // an exception was caught.
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), c.className);
        EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(Bits(session.state.Accumulator), Bits(before.state.Accumulator));
    EXPECT_EQ(session.state.PendingOp, before.state.PendingOp);
    EXPECT_EQ(session.entry, before.entry);
}

const std::string kOverflow = "浮動小数点数のオーバーフロー";

// The zero cases spell the divisor 0.0, -0, 00 or with a space, because the plain text 0 shows a
// message instead of throwing. A zero dividend gives EInvalidOp, any other here EZeroDivide. 1e200
// × 1e200 is 1e400, beyond the largest double of about 1.8e308, and 1e309 already fails on being
// read.
INSTANTIATE_TEST_SUITE_P(Failures, CalculatorFailureTest, ::testing::Values(
    FailureCase{"EmptyEntryOperator", {}, '+', "EConvertError", "'' は浮動小数点数ではありません"},
    FailureCase{"EmptyEntryEqualsPending", {Type("3"), Press('-'), Type("")}, '=', "EConvertError",
                "'' は浮動小数点数ではありません"},
    FailureCase{"MessageIsNotANumber", {Type("8"), Press('/'), Type("0"), Press('=')}, '+', "EConvertError",
                "'∞ 計算できません' は浮動小数点数ではありません"},
    FailureCase{"ZeroDivide", {Type("8"), Press('/'), Type("0.0")}, '=', "EZeroDivide", "0 による浮動小数点数除算"},
    FailureCase{"ZeroDivideInOperator", {Type("8"), Press('/'), Type("-0")}, '+', "EZeroDivide",
                "0 による浮動小数点数除算"},
    FailureCase{"InvalidOp", {Type("0"), Press('/'), Type(" 0")}, '=', "EInvalidOp", "不正な浮動小数点数演算命令"},
    FailureCase{"InvalidOpNegativeZero", {Type("-0"), Press('/'), Type("00")}, '/', "EInvalidOp",
                "不正な浮動小数点数演算命令"},
    FailureCase{"ResultOverflowAtEquals", {Type("1e200"), Press('*'), Type("1e200")}, '=', "EOverflow", kOverflow},
    FailureCase{"ResultOverflowAtOperator", {Type("1e200"), Press('*'), Type("1e200")}, '+', "EOverflow", kOverflow},
    FailureCase{"QuotientOverflow", {Type("1e300"), Press('/'), Type("1e-300")}, '=', "EOverflow", kOverflow},
    FailureCase{"ReadOverflow", {Type("1e309")}, '*', "EOverflow", kOverflow},
    FailureCase{"PercentStaysVerbatim", {Type("%s%n")}, '-', "EConvertError", "'%s%n' は浮動小数点数ではありません"}));

TEST(Step, EqualsWithNothingPendingNeverReadsTheEntry) {
    // Were the entry read, this text would throw EConvertError and fail the test.
    const StepResult result = Step({}, "not a number", Button::Equals, '.');
    EXPECT_FALSE(result.entryText.has_value());
}

TEST(Step, SeparatorReachesReaderAndWriter) {
    const StepResult add = Step({}, "1,25", Button::Add, ',');
    const StepResult equals = Step(add.state, "2", Button::Equals, ',');
    // The comma is read in 1,25 and written again in 1.25 + 2 = 3.25. An absent entry text
    // compares unequal, so it fails here too.
    EXPECT_EQ(equals.entryText, "3,25");
}

} // namespace
} // namespace dentaku
