// The shell's display-free texts: title, closing point, elision, scaling
// arithmetic and the numeric locale's separator.
#include "form/mul_div.h"
#include "platform/linux/numeric_locale.h"
#include "platform/user_settings.h"
#include "shell/app_text.h"
#include "shell/message_throttle.h"
#include "test_locales.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dentaku::app::ApplicationTitleFromPath;
using dentaku::platform::DecimalSeparatorOfLocale;
using dentaku::app::ElideMiddle;
using dentaku::form::MulDiv;
using dentaku::app::WithClosingPoint;

TEST(ApplicationTitle, FromExecutablePath) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/Tools/Rel.2/SAMPLE.App.EXE", "Sample"},  // a point in a directory is no cut
        {"/apps/sample.exe", "sample"},
        {"/apps/Sample", "Sample"},                      // no extension
        {"/apps/データ/表.exe", "表"},                  // multi-byte first character kept
        {"/usr/bin/dentaku", "dentaku"},
        {"/x/ÄBC.bin", "Äbc"},                          // only ASCII letters are lowered
        {"dentaku", "dentaku"},                          // no directory at all
        {"/x/.hidden", ""},                              // the cut at the first point leaves nothing
        {R"(C:\Tools\Rel.2\SAMPLE.App.EXE)", "Sample"},     // Windows: after the last backslash
        {R"(D:\データ\表.exe)", "表"},
        {R"(D:\apps/x\Sample)", "Sample"},                  // either separator, whichever is last
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitleFromPath(c.path), c.title) << c.path;
}

TEST(ClosingPoint, AppendedAfterCharactersAboveThePoint) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"A", "A."},
        {"0 による浮動小数点数除算", "0 による浮動小数点数除算."},
        {"'' は浮動小数点数ではありません", "'' は浮動小数点数ではありません."},
        {"終わり。", "終わり。."},  // a multi-byte last character always gets it
        {"x.", "x."},
        {"(x)", "(x)"},
        {"a ", "a "},
        {"a!", "a!"},
        {"a-", "a-"},
        {"a/", "a/."},  // 0x2F is the first byte above the point
        {"%s%n", "%s%n."},
    };
    for (const auto& c : cases) EXPECT_EQ(WithClosingPoint(c.message), c.shown) << c.message;
}

TEST(Elision, ShortMessagesAreKeptWhole) {
    const std::string message = "'" + std::string(998, '7') + "'";
    EXPECT_EQ(ElideMiddle(message, 1000), message);
}

TEST(Elision, LongMessageKeepsBothEndsAndCutsBetweenCharacters) {
    // 2000 three-byte characters: a cut inside one would leave broken UTF-8.
    std::string entry;
    for (int i = 0; i < 2000; ++i) entry += "表";
    const std::string message = "'" + entry + "' は浮動小数点数ではありません.";
    const std::string shown = ElideMiddle(message, 100);
    EXPECT_EQ(shown, "'" + entry.substr(0, 49 * 3) + " … " + entry.substr(entry.size() - 33 * 3) +
                         "' は浮動小数点数ではありません.");
}

TEST(BreakOpportunities, OnlyBetweenTheCharactersOfLongRuns) {
    // A break after every fourth character.
    const auto broken = [](const std::string& characters) {
        std::string text;
        std::size_t count = 0;
        for (std::size_t i = 0; i < characters.size();) {
            const std::size_t length = static_cast<unsigned char>(characters[i]) < 0x80 ? 1 : 3;
            if (count > 0 && count % 4 == 0) text += "\u200B";
            text += characters.substr(i, length);
            i += length;
            ++count;
        }
        return text;
    };
    std::string kanji;
    for (int i = 0; i < 17; ++i) kanji += "表";
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"'12a' は浮動小数点数ではありません.", "'12a' は浮動小数点数ではありません."},
        {std::string(16, '7'), std::string(16, '7')},           // the longest run left whole
        {std::string(17, '7'), "7777\u200B7777\u200B7777\u200B7777\u200B7"},
        {std::string(20, '7'), "7777\u200B7777\u200B7777\u200B7777\u200B7777"},  // none after the last
        {kanji, broken(kanji)},                                  // between characters, never inside one
        {"'" + std::string(20, '1') + "' は", broken("'" + std::string(20, '1') + "'") + " は"},
        {std::string(17, ' ') + "x\t" + std::string(3, '9'), std::string(17, ' ') + "x\t999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dentaku::app::WithBreakOpportunities(c.message), c.shown) << c.message;
}

TEST(QuotedPart, FromTheFirstApostropheToTheLast) {
    using dentaku::app::QuotedSpan;
    const struct {
        const char* text;
        QuotedSpan span;
    } cases[] = {
        {"'１２' は浮動小数点数ではありません.", {1, 7}},
        {"'' は浮動小数点数ではありません.", {1, 1}},           // an empty entry
        {"'it's' は浮動小数点数ではありません.", {1, 5}},       // an apostrophe in the entry
        {"'12345 … 67890' は浮動小数点数ではありません.", {1, 16}},  // shortened
        {"メモリが足りません", {0, 0}},
        {"'", {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(dentaku::app::QuotedPart(c.text), c.span) << c.text;
}

TEST(Elision, CountsCharactersOfEveryLengthAtTheLimit) {
    // Characters of one to four bytes, so that counts cross the eight-byte
    // steps at every offset: exactly maxChars stays whole, one more is cut.
    // 1500 characters reach past the first 4096 bytes that are counted.
    for (const std::string c : {"7", "é", "表", "😀"}) {
        for (const std::size_t prefix : {0U, 1U, 3U, 7U}) {
            for (const std::size_t count : {100U, 1500U}) {
                std::string message(prefix, 'a');
                while (message.size() < prefix + count * c.size()) message += c;
                const std::size_t chars = prefix + count;
                EXPECT_EQ(ElideMiddle(message, chars), message) << c << " " << prefix << " " << count;
                EXPECT_NE(ElideMiddle(message + c, chars), message + c) << c << " " << prefix << " " << count;
            }
        }
    }
}

TEST(Elision, ShownMessageIsTheElidedMessageWithItsPoint) {
    std::string kanji;
    for (int i = 0; i < 30; ++i) kanji += "表";
    const std::string messages[] = {"", "x", "x.", "(x)", std::string(20, '7'), std::string(19, '7') + ".",
                                    "'" + kanji + "'", kanji, kanji + "\U0001F600", std::string(21, '-')};
    for (const std::string& message : messages) {
        for (const std::size_t maxChars : {0U, 1U, 2U, 3U, 10U, 19U, 20U, 21U, 31U, 40U}) {
            EXPECT_EQ(dentaku::app::ShownMessage(message, maxChars),
                      ElideMiddle(WithClosingPoint(message), maxChars))
                << message << " " << maxChars;
        }
    }
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(-12, 120, 96), -15);
    EXPECT_EQ(MulDiv(-12, 144, 96), -18);
    EXPECT_EQ(MulDiv(-12, 108, 96), -14);  // -13.5
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(168, 13, 12), 182);
    EXPECT_EQ(MulDiv(243, 13, 12), 263);   // 263.25
    EXPECT_EQ(MulDiv(339, 15, 12), 424);   // 423.75
}

// The rule both systems' readers apply: one unit below 0x80 or '.'.
TEST(DecimalSeparator, OnlyOneAsciiUnitIsASeparator) {
    using dentaku::platform::SeparatorOrPoint;
    using namespace std::string_view_literals;
    EXPECT_EQ(SeparatorOrPoint(","sv), ',');
    EXPECT_EQ(SeparatorOrPoint(u"\u066B"sv), '.');  // Arabic separator, one UTF-16 unit
    EXPECT_EQ(SeparatorOrPoint("\xB7"sv), '.');     // a code page's upper half
    EXPECT_EQ(SeparatorOrPoint(u",,"sv), '.');
    EXPECT_EQ(SeparatorOrPoint(""sv), '.');
    EXPECT_EQ(SeparatorOrPoint(std::u16string_view(u"\0", 1)), '.');
}

TEST(DecimalSeparator, CAndUnknownLocalesGiveThePoint) {
    EXPECT_EQ(DecimalSeparatorOfLocale(""), '.');
    EXPECT_EQ(DecimalSeparatorOfLocale("C"), '.');
    EXPECT_EQ(DecimalSeparatorOfLocale("C.UTF-8"), '.');
    EXPECT_EQ(DecimalSeparatorOfLocale("xx_NOWHERE.UTF-8"), '.');
}

// The locales compiled for the tests (LOCPATH), since a fresh system has
// none but C.
class CompiledLocales : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = dentaku::test::TestLocales();
        if (!dir) GTEST_SKIP() << dentaku::test::kNoTestLocales;
        ::setenv("LOCPATH", dir->c_str(), 1);
    }
    void TearDown() override { ::unsetenv("LOCPATH"); }
};

TEST_F(CompiledLocales, OneByteSeparatorIsTakenLongerOneGivesThePoint) {
    EXPECT_EQ(DecimalSeparatorOfLocale("de_DE.UTF-8"), ',');
    // Pashto's separator is U+066B, two bytes in UTF-8.
    EXPECT_EQ(DecimalSeparatorOfLocale("ps_AF.UTF-8"), '.');
    // U+00B7 is one byte in ISO-8859-1 but two in the entry's UTF-8.
    EXPECT_EQ(DecimalSeparatorOfLocale(dentaku::test::kMiddleDotLocale), '.');
}

// The program's own locale (Qt sets it at start) answers when it is the one
// named, and must give what a fresh copy of the named one gives; any other
// is passed by.
TEST_F(CompiledLocales, LocaleInForceGivesTheSameAsTheNamedOne) {
    struct Case {
        const char* inForce;
        const char* named;
        char separator;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "de_DE.UTF-8", ','}, Case{"de_DE.UTF-8", "C", '.'},
                          Case{"de_DE.UTF-8", "", '.'}, Case{"C", "de_DE.UTF-8", ','},
                          Case{"ps_AF.UTF-8", "ps_AF.UTF-8", '.'}, Case{"ps_AF.UTF-8", "de_DE.UTF-8", ','},
                          Case{dentaku::test::kMiddleDotLocale, dentaku::test::kMiddleDotLocale, '.'},
                          Case{"de_DE.UTF-8", "xx_NOWHERE.UTF-8", '.'}}) {
        ASSERT_NE(std::setlocale(LC_NUMERIC, c.inForce), nullptr) << c.inForce;
        EXPECT_EQ(DecimalSeparatorOfLocale(c.named), c.separator) << c.inForce << " in force, " << c.named << " named";
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(CompiledLocales, LcAllThenLcNumericThenLangDecide) {
    ::unsetenv("LC_ALL");
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    ::setenv("LANG", "C", 1);
    EXPECT_EQ(DecimalSeparatorOfLocale(dentaku::platform::NumericLocaleName()), ',');
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(DecimalSeparatorOfLocale(dentaku::platform::NumericLocaleName()), '.');
    ::setenv("LC_ALL", "", 1);  // empty counts as unset
    ::unsetenv("LC_NUMERIC");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(DecimalSeparatorOfLocale(dentaku::platform::NumericLocaleName()), ',');
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
}

} // namespace

namespace {

using dentaku::app::MessageThrottle;

// Which of a run of messages are written, and the counts left for the end.
TEST(MessageThrottle, WritesEachMessageAFewTimesThenCountsIt) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        milliseconds apart;
        int written;
        std::vector<std::string> leftOut;
    };
    std::vector<std::string> storm(20000, "qt.qpa.xcb: Unhandled client message:  \"JUNK\"");
    std::vector<std::string> numbered;
    for (int i = 0; i < 5; ++i)
        numbered.push_back("QXcbConnection: XCB error: 3 (BadWindow), resource id: " + std::to_string(1000 + i));
    std::vector<std::string> distinct;
    for (std::size_t i = 0; i < 300; ++i)
        distinct.push_back("message " + std::string(1 + i / 26, static_cast<char>('a' + i % 26)));
    const Case cases[] = {
        {"a few of a kind", {"a", "b", "a"}, milliseconds(0), 3, {}},
        {"a storm of one", storm, milliseconds(0), 3,
         {"dentaku: 19997 more of the message \"qt.qpa.xcb: Unhandled client message:  \"JUNK\"\""}},
        {"numbers do not tell messages apart", numbered, milliseconds(0), 3,
         {"dentaku: 2 more of the message \"QXcbConnection: XCB error: 3 (BadWindow), resource id: 1000\""}},
        // 64 kept by text; of the rest the first 36 by the rate, 200 counted.
        {"many different at once", distinct, milliseconds(0), 100,
         {"dentaku: 200 more messages left out"}},
        {"many different, slowly", distinct, milliseconds(100), 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageThrottle throttle;
        auto now = MessageThrottle::Clock::time_point{} + std::chrono::hours(1);
        int written = 0;
        for (const std::string& text : c.texts) {
            written += throttle.Admit(text, now) ? 1 : 0;
            now += c.apart;
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(throttle.LeftOut(), c.leftOut);
    }
}

} // namespace
