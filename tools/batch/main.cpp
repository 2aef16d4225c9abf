// dentaku-batch: drives the calculator engine from standard input, one
// command a line, one output line a command, for scripted checks and golden
// tests.
//
//   sep C        the decimal separator becomes the single byte C    -> ok
//   read TEXT    reads TEXT as a number  -> value HHHHHHHHHHHHHHHH
//                                        or error CLASS MESSAGE
//   write HHHHHHHHHHHHHHHH   writes the double with these IEEE bits -> text TEXT
//   entry TEXT   the entry text becomes TEXT                         -> ok
//   press B      one step, B one of + - * / =  -> entry TEXT (the entry after it)
//                                              or error CLASS MESSAGE
//   state        -> state HHHHHHHHHHHHHHHH P  (Accumulator bits, PendingOp)
//   reset        Accumulator and PendingOp +0.0, entry empty (the separator
//                stays)                                              -> ok
//
// HHHHHHHHHHHHHHHH is a double's bit pattern as 16 lowercase hex digits.
// CLASS is the failure's class name (EConvertError, EOverflow, EZeroDivide,
// EInvalidOp), MESSAGE its message in UTF-8 without the point the error box
// adds. At start the separator is "." and the state is as after reset.
//
// Details:
//   - TEXT is everything after the first space up to the line feed, and may be
//     empty ("read " reads the empty text). Bytes are taken as they come:
//     no trimming, no UTF-8 check; a "\r" before the "\n" belongs to TEXT.
//   - "read" and "entry" without their space are not commands: they print
//     "bad read" and "bad entry".
//   - write takes only finite doubles (infinities and NaNs never reach the
//     writer); other bits, or anything but 16 lowercase hex digits, give bad.
//   - An empty line or one starting with "#" prints nothing. Any other line
//     prints "bad LINE" (the line as given) and the driver goes on.
//   - A last line without a line feed is still a line.
//   - Output is flushed whenever the driver is about to wait for more input,
//     so it can be driven line by line through a pipe.
//   - Output that cannot be written (a full disk, a closed pipe) or input that
//     cannot be read ends the driver with one line on standard error and exit
//     code 1, so that a scripted run cannot pass on lost output.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "command.h"
#include "standard_streams.h"
#include "dentaku/exceptions.h"
#include "dentaku/number_text.h"

namespace {

using dentaku::batch::Command;
using dentaku::batch::CommandKind;

struct Session {
    dentaku::CalculatorState state;
    std::string entry;
    char separator = '.';
};

void AppendBits(std::string& out, double value) {
    char hex[16];
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 15; i >= 0; --i) {
        hex[i] = "0123456789abcdef"[bits & 0xfU];
        bits >>= 4;
    }
    out.append(hex, sizeof hex);
}

void AppendError(std::string& out, const dentaku::Exception& failure) {
    out += "error ";
    out += failure.ClassName();
    out += ' ';
    out += failure.Message();
}

// Runs one line's command and appends its output line (if any) to out.
void Run(Session& session, std::string_view line, std::string& out) {
    const Command command = dentaku::batch::ParseCommand(line);
    switch (command.kind) {
    case CommandKind::Nothing:
        return;
    case CommandKind::Bad:
        out += "bad ";
        out += line;
        break;
    case CommandKind::Sep:
        session.separator = command.separator;
        out += "ok";
        break;
    case CommandKind::Read:
        try {
            const double value = dentaku::StrToFloat(command.text, session.separator);
            out += "value ";
            AppendBits(out, value);
        } catch (const dentaku::Exception& failure) {
            AppendError(out, failure);
        }
        break;
    case CommandKind::Write: {
        char text[dentaku::kMaxNumberTextLength];
        const std::size_t length = dentaku::WriteNumberText(command.value, session.separator, text);
        out += "text ";
        out.append(text, length);
        break;
    }
    case CommandKind::Entry:
        session.entry.assign(command.text);
        out += "ok";
        break;
    case CommandKind::Press:
        try {
            auto result = dentaku::Step(session.state, session.entry, command.button,
                                        session.separator);
            session.state = result.state;
            if (result.entryText) session.entry = std::move(*result.entryText);
            out += "entry ";
            out += session.entry;
        } catch (const dentaku::Exception& failure) {
            AppendError(out, failure);
        }
        break;
    case CommandKind::State: {
        out += "state ";
        AppendBits(out, session.state.Accumulator);
        out += ' ';
        char code[32];
        const auto written = std::to_chars(code, code + sizeof code, session.state.PendingOp);
        out.append(code, written.ptr);
        break;
    }
    case CommandKind::Reset:
        session = Session{.state = {}, .entry = {}, .separator = session.separator};
        out += "ok";
        break;
    }
    out += '\n';
}

// Writes and flushes what is pending; false, with errno set, when it is lost.
bool WriteOut(std::string& out) {
    const bool written =
        std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
    out.clear();
    return written;
}

int Report(const char* what, int error) {
    std::fprintf(stderr, "dentaku-batch: %s: %s\n", what, std::strerror(error));
    return 1;
}

} // namespace

int main() {
    dentaku::batch::PrepareStandardStreams();
    std::ios::sync_with_stdio(false);
    Session session;
    std::string line;
    std::string out;
    std::streambuf* input = std::cin.rdbuf();
    while (std::getline(std::cin, line)) {
        Run(session, line, out);
        // Flush before blocking on the next read, or when much is pending.
        if (out.size() >= (1U << 16) || input->in_avail() <= 0) {
            if (!WriteOut(out)) return Report("cannot write the output", errno);
        }
    }
    const bool readFailed = std::cin.bad();
    const int readError = errno;
    if (!WriteOut(out)) return Report("cannot write the output", errno);
    if (readFailed) return Report("cannot read the input", readError);
    return 0;
}
