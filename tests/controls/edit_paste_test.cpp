// A paste asks the selection reader the platform installed, and falls back on
// Qt's clipboard where there is none or it starts no transfer. The text
// arrives when the reader reports, later, from the event loop.
#include "TEdit.h"
#include "selection_source.h"

#include "dispatch/dispatch.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using dentaku::controls::ReceivedSelection;
using dentaku::controls::Selection;
using dentaku::controls::SelectionDone;
using dentaku::controls::SelectionReader;
using dentaku::controls::SelectionTransfer;
using End = ReceivedSelection::End;

// Reports `answer` on the event loop's next turn; nullopt: starts nothing.
class FakeReader final : public SelectionReader {
public:
    // A null `answer` makes Start refuse the transfer, while any other answer, even Nothing or
    // OutOfMemory, is reported through `done`.
    explicit FakeReader(std::optional<ReceivedSelection> answer) : answer_(std::move(answer)) {}
    std::unique_ptr<SelectionTransfer> Start(Selection which, std::size_t room, SelectionDone done) override {
        // Both arguments are noted before the refusal below, so a Start that returns null still
        // counts as a question asked.
        asked.push_back(which);
        rooms.push_back(room);
        if (!answer_) return nullptr;
        auto transfer = std::make_unique<SelectionTransfer>();
        // The transfer is the timer's context object, so destroying it before the event loop turns
        // cancels the report. The lambda holds its own copy of the answer and needs nothing from
        // the reader.
        QTimer::singleShot(0, transfer.get(), [answer = *answer_, done = std::move(done)] { done(answer); });
        return transfer;
    }
    std::vector<Selection> asked;
    std::vector<std::size_t> rooms;

private:
    std::optional<ReceivedSelection> answer_;
};

// Ties the installed reader to a scope. Declare it after the reader and before the edit:
// destruction then runs edit, uninstall, reader, and no pointer to a dead reader stays installed.
struct Installed {
    explicit Installed(SelectionReader* reader) { dentaku::controls::InstallSelectionReader(reader); }
    ~Installed() { dentaku::controls::InstallSelectionReader(nullptr); }
};

// At namespace scope because the handler is a plain function and can capture nothing; each case
// clears it first.
std::vector<std::string> failures;
void RecordFailure(QObject*, const dentaku::Exception& E) { failures.push_back(E.Message()); }

// Returns at once when no paste is under way. The limit of 100 rounds turns a paste that never
// ends into a failed expectation instead of a hang.
void UntilReceived(const TEdit& edit) {
    for (int i = 0; i < 100 && edit.PasteUnderWay(); ++i) QApplication::processEvents();
}

TEST(EntryPaste, TakesTheReadersTextOrQtsClipboard) {
    // The strings holding a zero byte are given their length, as they would otherwise end at it.
    // The byte FF is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD; the literal is
    // split after them so that the 8 is not read as part of the hex escape.
    struct Case {
        const char* name;
        bool install;
        std::optional<ReceivedSelection> answer;
        std::string expected;  // after a paste into "78" with the caret after "7"
        bool outOfMemory;
    } const cases[] = {
        {"no reader", false, std::nullopt, "7clip8", false},
        {"the reader starts nothing", true, std::nullopt, "7clip8", false},
        {"the reader's text", true, ReceivedSelection{End::Text, std::string("1\0", 2)}, std::string("71\0" "8", 4),
         false},
        {"ill-formed bytes as Qt reads them", true, ReceivedSelection{End::Text, "4\xff"}, "74\xEF\xBF\xBD" "8", false},
        {"nothing", true, ReceivedSelection{End::Nothing, {}}, "78", false},
        {"out of memory", true, ReceivedSelection{End::OutOfMemory, {}}, "78", true},
    };
    dentaku::dispatch::RegisterFailureHandler(&RecordFailure);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        // Set afresh for each case, so "clip" shows up in the result only when the paste fell back
        // on Qt's clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        FakeReader reader(c.answer);
        const Installed installed(c.install ? &reader : nullptr);
        TEdit edit;
        edit.SetUtf8Text("78");
        edit.setCursorPosition(1);
        edit.paste();
        UntilReceived(edit);
        EXPECT_EQ(edit.Utf8Text(), c.expected);
        EXPECT_EQ(failures, c.outOfMemory ? std::vector<std::string>{kOutOfMemoryMessage} : std::vector<std::string>{});
        if (c.install) {
            // Asserted, since the indexing below needs an element; exactly one also shows that a
            // refused Start is not retried.
            ASSERT_EQ(reader.asked.size(), 1u);
            EXPECT_EQ(reader.asked[0], Selection::Clipboard);
            EXPECT_GT(reader.rooms[0], 0u) << "room is left for typing after a paste";
        }
    }
    dentaku::dispatch::RegisterFailureHandler(nullptr);
}

// The text goes where the caret was at the paste, unless the entry's text
// was changed meanwhile; a second paste replaces the first.
TEST(EntryPaste, TextArrivingLateGoesWhereItWasAskedForOrNowhere) {
    // Each case starts from "78" with the caret at 1, so "42" arriving there gives "7428". After a
    // typed 5 the text is "758" and the late "42" is dropped.
    struct Case {
        const char* name;
        std::function<void(TEdit&)> meanwhile;
        std::string expected;
    } const cases[] = {
        {"nothing", [](TEdit&) {}, "7428"},
        {"the caret moved", [](TEdit& edit) { edit.end(false); }, "7428"},
        {"the whole text selected", [](TEdit& edit) { edit.selectAll(); }, "7428"},
        {"a key typed", [](TEdit& edit) { QTest::keyClick(&edit, Qt::Key_5); }, "758"},
        {"undone", [](TEdit& edit) { edit.undo(); }, "7"},
        {"pasted again", [](TEdit& edit) { edit.paste(); }, "7428"},
    };
    FakeReader reader(ReceivedSelection{End::Text, "42"});
    const Installed installed(&reader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEdit edit;
        edit.SetUtf8Text("7");
        edit.end(false);
        QTest::keyClick(&edit, Qt::Key_8);  // something to undo
        edit.setCursorPosition(1);
        edit.paste();
        // The text must still be on its way here, or `meanwhile` would act after the paste instead
        // of during it.
        ASSERT_TRUE(edit.PasteUnderWay());
        c.meanwhile(edit);
        UntilReceived(edit);
        // Holds for the dropped pastes too: a changed text must not leave the paste pending.
        EXPECT_FALSE(edit.PasteUnderWay());
        EXPECT_EQ(edit.Utf8Text(), c.expected);
    }
}

} // namespace
