// The entry box and an input method's composition: the view follows the
// composition's caret, and each attribute of the input method's events
// (replacement, selection, caret, formats) does what it does in QLineEdit.
// The events are sent as an input method sends them.
#include "TEdit.h"
#include "edit_scroll.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Attribute = QInputMethodEvent::Attribute;

TEST(ScrollToShow, MovesOnlyAsFarAsTheCaretNeeds) {
    struct Case {
        const char* what;
        double scroll, caret, end, expected;
    };
    // A view of 100 pixels and a caret 2 wide.
    const Case cases[] = {
        {"a line that fits is never scrolled", 40, 20, 60, 0},
        {"a line that fits only without the caret", 0, 99, 99, 1},
        {"the caret past the right edge comes to it", 0, 150, 300, 52},
        {"the caret in view leaves the scroll", 52, 100, 300, 52},
        {"the caret before the left edge comes to it", 52, 10, 300, 10},
        {"the line's end inside the view goes to its edge", 250, 260, 300, 202},
        {"never before the line's start", 10, 0, 300, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dentaku::controls::ScrollToShow(c.scroll, c.caret, 2, 100, c.end), c.expected) << c.what;
}

class EntryComposition : public ::testing::Test {
protected:
    void SetUp() override {
        edit = std::make_unique<TEdit>();
        edit->resize(121, 20);  // the designed entry box
        edit->show();
        edit->activateWindow();
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(edit.get()));
        ASSERT_TRUE(edit->hasFocus());
    }

    void Send(const QString& preedit, const QList<Attribute>& attributes, const QString& commit = {},
              int replacementStart = 0, int replacementLength = 0) {
        QInputMethodEvent event(preedit, attributes);
        if (!commit.isEmpty() || replacementLength > 0) event.setCommitString(commit, replacementStart, replacementLength);
        QApplication::sendEvent(edit.get(), &event);
    }
    // A composition with its caret `at` units into it (its end by default).
    void Compose(const QString& preedit, int at = -1) {
        Send(preedit, {Attribute(QInputMethodEvent::Cursor, at < 0 ? int(preedit.size()) : at, 1)});
    }
    QRect Caret() const { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }
    // Where text is drawn: the box less its frame.
    QRect Inside() const { return edit->contentsRect().adjusted(2, 2, -2, -2); }
    QImage Shot() const { return edit->grab().toImage(); }

    std::unique_ptr<TEdit> edit;
};

// Fifteen kana, as a user types a word: wider than the box from the tenth on.
const QString kKana = QStringLiteral("でんたくけいさんきにゅうりょく");

TEST_F(EntryComposition, ViewFollowsTheCaretAsTheCompositionGrowsAndTheCaretMoves) {
    for (const std::string& before : {std::string("12"), std::string(1 << 20, '7')}) {
        SCOPED_TRACE(before.size());
        edit->SetUtf8Text(before);
        edit->end(false);
        QImage previous = Shot();
        for (int n = 1; n <= 15; ++n) {
            Compose(kKana.left(n));
            SCOPED_TRACE(n);
            EXPECT_TRUE(Inside().contains(Caret())) << "caret at " << Caret().x() << " outside the box";
            const QImage shot = Shot();
            EXPECT_NE(shot, previous) << "the box shows no change as the composition grows";
            previous = shot;
        }
        // Left inside the composition: the caret walks back to its start,
        // always in view, and the view follows it there.
        for (int at = 14; at >= 0; --at) {
            Compose(kKana.left(15), at);
            EXPECT_TRUE(Inside().contains(Caret())) << "caret " << at << " into the composition out of view";
        }
        EXPECT_LT(Caret().x(), Inside().left() + 4) << "at the composition's start the view shows it from there";
        // Committed, the text's caret is in view as before.
        Send({}, {}, kKana);
        EXPECT_TRUE(Inside().contains(Caret()));
        EXPECT_EQ(edit->length(), qsizetype(before.size()) + kKana.size());
    }
}

TEST_F(EntryComposition, ReplacementCountsFromTheCaretAsInQLineEdit) {
    struct Case {
        const char* what;
        int caret;
        QString commit;
        int start, length;
        QString text;
        int cursor;
    };
    const Case cases[] = {
        {"the two before the caret replaced", 5, QStringLiteral("X"), -2, 2, QStringLiteral("abcX"), 4},
        {"one removed before the caret, nothing committed", 5, {}, -2, 1, QStringLiteral("abce"), 4},
        {"one after the caret replaced", 2, QStringLiteral("X"), 1, 1, QStringLiteral("abcXe"), 4},
        {"committed two before the caret", 5, QStringLiteral("X"), -2, 0, QStringLiteral("abcXde"), 4},
    };
    for (const Case& c : cases) {
        edit->setText(QStringLiteral("abcde"));
        edit->setCursorPosition(c.caret);
        Send({}, {}, c.commit, c.start, c.length);
        EXPECT_EQ(edit->text(), c.text) << c.what;
        EXPECT_EQ(edit->cursorPosition(), c.cursor) << c.what;
    }
}

TEST_F(EntryComposition, SelectionAttributeSetsTheTextsSelectionAndAnEmptyEventKeepsIt) {
    edit->setText(QStringLiteral("1234"));
    Send({}, {Attribute(QInputMethodEvent::Selection, 1, 2)});
    EXPECT_EQ(edit->selectedText(), "23");
    EXPECT_EQ(edit->cursorPosition(), 3);
    Send({}, {Attribute(QInputMethodEvent::Selection, 3, -2)});
    EXPECT_EQ(edit->selectedText(), "23");
    EXPECT_EQ(edit->cursorPosition(), 1);
    // An event that brings nothing (an input method turned on) leaves it.
    Send({}, {});
    EXPECT_EQ(edit->selectedText(), "23");
    Send({}, {Attribute(QInputMethodEvent::Selection, 4, 0)});
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 4);
}

// Counts the pixels of one colour in a column range of the box.
int CountColour(const QImage& image, QColor colour, int fromX, int toX) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, fromX); x < std::min(image.width(), toX); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

TEST_F(EntryComposition, ClausesAreDrawnInTheFormatsGivenAndTheCaretAsAsked) {
    const QString preedit = QStringLiteral("かんじへんかん");
    QTextCharFormat converting;  // the clause being converted
    converting.setBackground(QColor(200, 0, 0));
    converting.setForeground(QColor(255, 255, 255));
    QTextCharFormat other;
    other.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    other.setUnderlineColor(QColor(0, 0, 200));
    other.setFontUnderline(true);
    Send(preedit, {Attribute(QInputMethodEvent::TextFormat, 0, 3, converting),
                   Attribute(QInputMethodEvent::TextFormat, 3, 4, other),
                   Attribute(QInputMethodEvent::Cursor, 3, 1)});
    const QImage shot = Shot();
    const int split = Caret().x();  // between the clauses
    EXPECT_GT(CountColour(shot, QColor(200, 0, 0), 0, split), 20) << "the first clause is highlighted";
    EXPECT_EQ(CountColour(shot, QColor(200, 0, 0), split + 2, shot.width()), 0) << "only the first";
    EXPECT_GT(CountColour(shot, QColor(0, 0, 200), split + 2, shot.width()), 5) << "the second is underlined";
    EXPECT_EQ(CountColour(shot, QColor(0, 0, 200), 0, split - 1), 0);

    // The caret hidden by the input method (length 0) is not drawn; the
    // rectangle it reports stays where it would be.
    Send(preedit, {Attribute(QInputMethodEvent::TextFormat, 0, 3, converting),
                   Attribute(QInputMethodEvent::TextFormat, 3, 4, other),
                   Attribute(QInputMethodEvent::Cursor, 3, 0)});
    EXPECT_EQ(Caret().x(), split);
    EXPECT_NE(Shot(), shot) << "the hidden caret is still drawn";
}

} // namespace
