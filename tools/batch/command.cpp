/*
 * Tests a line against the fixed words first, then against the words that take an argument. A
 * Command starts out as Bad, so sep and write reject an argument simply by leaving the kind alone.
 * No state is kept between calls.
 */
#include "command.h"

#include <bit>
#include <cmath>

namespace dentaku::batch {
namespace {

// Exactly 16 digits fill the 64 bits, so the shift never pushes a digit out. bits is written only
// on success.
bool ParseHexBits(std::string_view hex, std::uint64_t& bits) noexcept {
    if (hex.size() != 16) return false;
    std::uint64_t result = 0;
    for (char c : hex) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return false;
        }
        result = (result << 4) | digit;
    }
    bits = result;
    return true;
}

// Strips "word " from the front of line; false if line does not start so.
bool TakeArgument(std::string_view line, std::string_view word, std::string_view& argument) noexcept {
    // The size test comes first to keep line[word.size()] in range. "read" fails it, "read "
    // passes with an empty argument, and "reader" fails on the space.
    if (line.size() <= word.size() || !line.starts_with(word) || line[word.size()] != ' ') {
        return false;
    }
    argument = line.substr(word.size() + 1);
    return true;
}

} // namespace

Command ParseCommand(std::string_view line) noexcept {
    Command command;
    if (line.empty() || line.front() == '#') {
        command.kind = CommandKind::Nothing;
        return command;
    }
    std::string_view argument;
    if (line == "state") {
        command.kind = CommandKind::State;
    } else if (line == "reset") {
        command.kind = CommandKind::Reset;
    } else if (TakeArgument(line, "read", argument)) {
        command.kind = CommandKind::Read;
        command.text = argument;
    } else if (TakeArgument(line, "entry", argument)) {
        command.kind = CommandKind::Entry;
        command.text = argument;
    } else if (TakeArgument(line, "sep", argument)) {
        // Counts bytes, so a separator that takes several bytes in UTF-8 stays Bad.
        if (argument.size() == 1) {
            command.kind = CommandKind::Sep;
            command.separator = argument.front();
        }
    } else if (TakeArgument(line, "write", argument)) {
        std::uint64_t bits = 0;
        // 7ff0000000000000 parses as hex but is infinity, so it stays Bad.
        if (ParseHexBits(argument, bits) && std::isfinite(std::bit_cast<double>(bits))) {
            command.kind = CommandKind::Write;
            command.value = std::bit_cast<double>(bits);
        }
    } else if (TakeArgument(line, "press", argument) && argument.size() == 1) {
        // Set before the switch so that each operator picks only its button; default turns it back
        // to Bad.
        command.kind = CommandKind::Press;
        switch (argument.front()) {
        case '+': command.button = Button::Add; break;
        case '-': command.button = Button::Subtract; break;
        case '*': command.button = Button::Multiply; break;
        case '/': command.button = Button::Divide; break;
        case '=': command.button = Button::Equals; break;
        default: command.kind = CommandKind::Bad; break;
        }
    }
    return command;
}

} // namespace dentaku::batch
