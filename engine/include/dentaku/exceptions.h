// The failure classes of the calculator. A failing step throws one of these;
// nothing in the engine catches them: the window's guarded dispatch hands them
// to the application's error report.
//
//   Exception
//   ├── EConvertError            the entry text is not a number
//   ├── EExternal
//   │   └── EMathError
//   │       ├── EZeroDivide      a nonzero value divided by zero
//   │       ├── EInvalidOp       zero divided by zero
//   │       └── EOverflow        a value beyond the range of a double
//   └── EAbort                   dropped silently by the error report
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace dentaku {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // The message in UTF-8, exactly as the user is to read it (without the
    // point the error box may append).
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The class's own name, e.g. "EConvertError".
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

#define DENTAKU_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                               \
    public:                                                                  \
        using Base::Base;                                                    \
        const char* ClassName() const noexcept override { return #Name; }    \
    }

DENTAKU_EXCEPTION_CLASS(EConvertError, Exception);
DENTAKU_EXCEPTION_CLASS(EExternal, Exception);
DENTAKU_EXCEPTION_CLASS(EMathError, EExternal);
DENTAKU_EXCEPTION_CLASS(EZeroDivide, EMathError);
DENTAKU_EXCEPTION_CLASS(EInvalidOp, EMathError);
DENTAKU_EXCEPTION_CLASS(EOverflow, EMathError);
DENTAKU_EXCEPTION_CLASS(EAbort, Exception);

#undef DENTAKU_EXCEPTION_CLASS

// The fixed messages.
inline constexpr std::string_view kOverflowMessage = "浮動小数点数のオーバーフロー";
inline constexpr std::string_view kZeroDivideMessage = "0 による浮動小数点数除算";
inline constexpr std::string_view kInvalidOpMessage = "不正な浮動小数点数演算命令";

// "'<text>' は浮動小数点数ではありません" with the whole text quoted as it
// stands: it is spliced in, never used as a format, so a "%" stays a "%".
std::string NotAFloatMessage(std::string_view entryText);

} // namespace dentaku
