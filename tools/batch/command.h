// One line of the batch protocol, parsed into a command. Pure: no I/O, no
// engine calls; the text of Read and Entry points into the line.
#pragma once

#include <cstdint>
#include <string_view>

#include "dentaku/calculator.h"

namespace dentaku::batch {

enum class CommandKind {
    Nothing,  // empty line or comment: prints nothing
    Sep,      // sep C
    Read,     // read TEXT
    Write,    // write HHHHHHHHHHHHHHHH
    Entry,    // entry TEXT
    Press,    // press B
    State,    // state
    Reset,    // reset
    Bad,      // anything else: prints "bad LINE"
};

struct Command {
    CommandKind kind = CommandKind::Bad;
    std::string_view text;         // Read, Entry
    char separator = '.';          // Sep
    double value = 0.0;            // Write: always finite
    Button button = Button::Equals;  // Press
};

// line excludes its line feed; a carriage return before it stays part of it.
Command ParseCommand(std::string_view line) noexcept;

} // namespace dentaku::batch
