/*
 * Feeds single command lines to ParseCommand and checks what comes back: text arguments kept byte
 * for byte, near misses turned into Bad, and separators, buttons and double bits decoded. Rejected
 * lines are judged by their kind alone.
 */
#include "command.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace dentaku::batch {
namespace {

using namespace std::string_view_literals;

struct TextCase {
    std::string_view line;
    CommandKind kind;
    std::string_view text;
};

// The argument is everything after the first space, byte for byte.
TEST(ParseCommand, TakesTheTextAfterTheFirstSpaceUnchanged) {
    // The sv suffix keeps each literal's full length, so the byte after an embedded \0 stays in
    // the line; a plain char pointer would end there.
    const TextCase cases[] = {
        {"read 12"sv, CommandKind::Read, "12"sv},
        {"read "sv, CommandKind::Read, ""sv},
        {"read  1 2 "sv, CommandKind::Read, " 1 2 "sv},
        {"read 12\r"sv, CommandKind::Read, "12\r"sv},
        {"read a\0b"sv, CommandKind::Read, "a\0b"sv},
        {"entry \xff\xfe"sv, CommandKind::Entry, "\xff\xfe"sv},
        {"entry read 1"sv, CommandKind::Entry, "read 1"sv},
    };
    for (const auto& c : cases) {
        const Command command = ParseCommand(c.line);
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.text, c.text) << c.line;
    }
}

TEST(ParseCommand, RejectsNearMisses) {
    // The write lines have 15 digits, 17 digits, a non-hex digit, infinity and a NaN. The \0 line
    // holds one byte, so it is not the empty line that gives Nothing.
    for (auto line : {"read"sv, "entry"sv, "reads 1"sv, "Read 1"sv, "sep"sv, "sep "sv, "sep ,,"sv,
                      "press"sv, "press "sv, "press %"sv, "press =="sv, "state "sv, "reset\r"sv,
                      "write 3ff000000000000"sv, "write 3ff00000000000000"sv,
                      "write 3ff000000000000g"sv, "write 7ff0000000000000"sv,
                      "write fff8000000000001"sv, "\0"sv, " "sv}) {
        EXPECT_EQ(ParseCommand(line).kind, CommandKind::Bad) << line;
    }
}

TEST(ParseCommand, ReadsSeparatorButtonAndBits) {
    EXPECT_EQ(ParseCommand("sep ,").separator, ',');
    EXPECT_EQ(ParseCommand("sep \xff").separator, '\xff');
    EXPECT_EQ(ParseCommand("press /").button, Button::Divide);
    EXPECT_EQ(ParseCommand("press =").button, Button::Equals);
    const Command write = ParseCommand("write 800fffffffffffff");
    ASSERT_EQ(write.kind, CommandKind::Write);
    // Compared as bits, so that the sign and every digit of this negative subnormal count.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(write.value), 0x800fffffffffffffU);
    EXPECT_EQ(ParseCommand("# anything").kind, CommandKind::Nothing);
    EXPECT_EQ(ParseCommand("").kind, CommandKind::Nothing);
}

} // namespace
} // namespace dentaku::batch
