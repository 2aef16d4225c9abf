// The entry box's model: positions in UTF-16 over UTF-8 storage, editing,
// undo and redo, and the text boundaries the keys and the mouse move by.
#include "edit_model.h"

#include <QList>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using dentaku::controls::EditText;
using dentaku::controls::TEditModel;
using dentaku::controls::ToUtf8;
using dentaku::controls::Utf16Length;
using Range = std::pair<qsizetype, qsizetype>;

// Copies the text into a string of its own, so an expectation compares bytes and not a view into
// the model.
std::string Utf8(const TEditModel& model) { return std::string(model.Text().Utf8()); }

TEST(EditText, PositionsCountUtf16UnitsWhateverTheBytes) {
    // 1-, 2-, 3- and 4-byte characters; the last is a surrogate pair in UTF-16.
    const QString text = QString::fromUtf8("a\u00e9\u8a08\U0001F600b");
    // The text is 6 UTF-16 units but 5 characters and 11 bytes (1+2+3+4+1), so a size counted in
    // either of the other units fails the next check.
    EditText edit(ToUtf8(text));
    ASSERT_EQ(edit.Size(), text.size());
    // Tries all 28 ranges with 0 <= from <= to <= 6, the empty ones and those touching the end
    // included.
    for (qsizetype from = 0; from <= text.size(); ++from) {
        for (qsizetype to = from; to <= text.size(); ++to) {
            // Inside the pair a position counts as the pair's start.
            const auto snap = [&](qsizetype p) { return p == 4 ? 3 : p; };
            // With the pair at 3 and 4, Mid(4, 5) must give the whole pair and Mid(3, 4) nothing,
            // because both ends snap to 3.
            EXPECT_EQ(edit.Mid(from, to), text.mid(snap(from), snap(to) - snap(from))) << from << "," << to;
        }
    }
}

TEST(EditText, EditsAgreeWithQStringOnRandomText) {
    // Random edits on mixed text, each checked against the same edit on a
    // QString; look-ups are interleaved so that the remembered position is
    // tried before and after every change.
    std::mt19937 random(7);
    const QString alphabet = QString::fromUtf8("09.-e\u00e9\u0627\u8a08\U0001F600");
    QList<QString> pieces;
    // Cuts the alphabet into whole characters; for the pair, i++ inside the call steps over the
    // low half, so no piece is ever half a character.
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        if (alphabet[i].isHighSurrogate()) pieces.append(alphabet.mid(i++, 2));
        else pieces.append(alphabet.mid(i, 1));
    }
    // Draws a position from 0 to size inclusive, so that edits at the very end occur. A hit on a
    // low surrogate steps back one unit: QString would split the pair there, while UTF-8 storage
    // cannot hold half of one, and the two texts would part.
    const auto boundary = [&](const QString& s) {
        qsizetype p = std::uniform_int_distribution<qsizetype>(0, s.size())(random);
        if (p > 0 && p < s.size() && s[p].isLowSurrogate()) --p;
        return p;
    };
    QString expected;
    EditText edit;
    for (int step = 0; step < 2000; ++step) {
        // Two draws in three insert. Empty text always inserts, as there is nothing to remove from
        // it.
        if (std::uniform_int_distribution<int>(0, 2)(random) > 0 || expected.isEmpty()) {
            QString piece;
            const int n = std::uniform_int_distribution<int>(1, 4)(random);
            for (int i = 0; i < n; ++i) piece += pieces[std::uniform_int_distribution<qsizetype>(0, pieces.size() - 1)(random)];
            const qsizetype at = boundary(expected);
            expected.insert(at, piece);
            edit.Insert(at, ToUtf8(piece));
        } else {
            // The two ends are drawn independently, hence the swap. They may also be equal, and
            // then Remove must return an empty string and change nothing.
            qsizetype from = boundary(expected), to = boundary(expected);
            if (from > to) std::swap(from, to);
            // Has to come before expected.remove, since expected still holds the text that Remove
            // should hand back.
            EXPECT_EQ(QString::fromStdString(edit.Remove(from, to)), expected.mid(from, to - from));
            expected.remove(from, to - from);
        }
        ASSERT_EQ(edit.Size(), expected.size()) << "step " << step;
        // Reads both sides of a random position after each edit. ASSERT stops at the first step
        // that differs, and the fixed seed makes that step number repeatable.
        const qsizetype probe = boundary(expected);
        ASSERT_EQ(edit.Mid(probe, expected.size()), expected.mid(probe)) << "step " << step;
        ASSERT_EQ(edit.Mid(0, probe), expected.left(probe)) << "step " << step;
    }
    EXPECT_EQ(edit.ToQString(), expected);
}

TEST(EditText, Utf8OfQStringMatchesQtAndReplacesLoneSurrogates) {
    const QString text = QString::fromUtf8("x\u00e9\u8a08\U0001F600");
    EXPECT_EQ(ToUtf8(text), text.toStdString());
    EXPECT_EQ(Utf16Length(ToUtf8(text)), text.size());
    const QChar lone[] = {QChar(0xD800), QChar('a')};
    // The lone half becomes U+FFFD, three bytes in UTF-8. The literal is split because the a would
    // otherwise be read as another hex digit of \xBD.
    EXPECT_EQ(ToUtf8(QStringView(lone, 2)), "\xEF\xBF\xBD" "a");
}

// U+FEFF is a character of the text wherever it stands: never taken for a
// byte-order mark, neither of the whole text nor of a slice.
TEST(EditText, UFeffIsKeptWhereverItStands) {
    const QString bom(QChar(0xFEFF));
    const QString texts[] = {bom, bom + "1", "1" + bom + "23", "12" + bom, bom + bom + "1" + bom,
                             bom + QString(QChar(0xFFFD)), bom + QString::fromUtf8("\U0001F600")};
    for (const QString& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text.toStdU16String()));
        const EditText edit(ToUtf8(text));
        EXPECT_EQ(edit.ToQString(), text);
        EXPECT_EQ(dentaku::controls::ToQString(ToUtf8(text)), text);
        // Inside a pair a position counts as the pair's start (as tested above).
        const auto inPair = [&](qsizetype p) { return p > 0 && p < text.size() && text[p].isLowSurrogate(); };
        for (qsizetype from = 0; from <= text.size(); ++from) {
            for (qsizetype to = from; to <= text.size(); ++to) {
                if (inPair(from) || inPair(to)) continue;
                EXPECT_EQ(edit.Mid(from, to), text.mid(from, to - from)) << from << "," << to;
            }
        }
    }
}

// Received bytes must become the text Qt's UTF-8 decoder makes of them, with
// its replacement of ill-formed sequences, and with a leading U+FEFF kept as
// a character of the text.
QString QtDecoded(const std::string& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
std::string AsQtReadsIt(const std::string& bytes) { return ToUtf8(QtDecoded(bytes)); }

TEST(ReceivedUtf8, IsTheTextQtMakesOfTheBytes) {
    using dentaku::controls::FromReceivedUtf8;
    using dentaku::controls::IsWellFormedUtf8;
    struct Case {
        const char* name;
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        {"ASCII across whole words", "12345678901234567.5", true},
        {"each length of character", "a\xC3\xA9\xE8\xA8\x88\xF0\x9F\x98\x80", true},
        {"NUL and CR kept", std::string("1\0" "2\r3", 5), true},
        {"last of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
        {"noncharacters are characters", "\xEF\xB7\x90\xEF\xBF\xBE", true},
        {"U+FEFF inside", "1\xEF\xBB\xBF", true},
        {"leading U+FEFF", "\xEF\xBB\xBF" "12", true},
        {"leading U+FEFF before an ill-formed byte", "\xEF\xBB\xBF" "1\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "1\xED\xA0\x80" "2", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lone continuation", "12\x80", false},
        {"cut at the end", "12\xE8\xA8", false},
        {"cut before ASCII", "\xE8\xA8" "12345678", false},
        {"cut before a lead", "\xC3\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.wellFormed) << c.name;
        EXPECT_EQ(FromReceivedUtf8(c.bytes), AsQtReadsIt(c.bytes)) << c.name;
    }

    // Random bytes near UTF-8: leads, continuations and ASCII mixed.
    std::mt19937 random(11);
    const unsigned char pool[] = {'1', '.', 0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                  0xDF, 0xE0, 0xE8, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xBB};
    for (int i = 0; i < 5000; ++i) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 24)(random), '\0');
        for (char& b : bytes) b = static_cast<char>(pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(random)]);
        ASSERT_EQ(FromReceivedUtf8(bytes), AsQtReadsIt(bytes)) << testing::PrintToString(bytes);
    }
}

TEST(ReceivedUtf8, WellFormedBytesAreKeptNotCopied) {
    // A megabyte is far too long for a string's internal buffer, so the bytes are on the heap and
    // a move can pass on their address.
    std::string bytes(1 << 20, '7');
    bytes += "\xE8\xA8\x88";
    // Taken after the append, which may reallocate, and before the move. It is only compared
    // afterwards.
    const char* const buffer = bytes.data();
    const std::string kept = dentaku::controls::FromReceivedUtf8(std::move(bytes));
    EXPECT_EQ(kept.data(), buffer) << "a paste of megabytes is not held twice";
    EXPECT_EQ(kept.size(), (1U << 20) + 3);
}

TEST(TEditModel, SetTextPutsTheCaretAtTheStartAndForgetsUndo) {
    TEditModel model;
    // Gives the model an undo step, so that the last check has something to forget.
    model.Insert(std::string("12"), true);
    model.SetText("345");
    EXPECT_EQ(Utf8(model), "345");
    EXPECT_EQ(model.Cursor(), 0);
    EXPECT_FALSE(model.HasSelection());
    EXPECT_FALSE(model.CanUndo());
}

TEST(TEditModel, TypingReplacesTheSelectionAndLeavesTheCaretAfterIt) {
    TEditModel model;
    model.SetText("12345");
    // Selects units 1 up to but not including 4. Replacing them by two characters puts the caret
    // at 1 + 2 = 3.
    model.SetSelection(1, 4);
    EXPECT_EQ(model.SelectedText(), "234");
    model.Insert(std::string("ab"));
    EXPECT_EQ(Utf8(model), "1ab5");
    EXPECT_EQ(model.Cursor(), 3);
    EXPECT_FALSE(model.HasSelection());
}

TEST(TEditModel, UndoAndRedoRestoreTextCaretAndSelection) {
    TEditModel model;
    model.SetText("");
    for (const char c : std::string("123")) model.Insert(std::string(1, c), true);  // one typing run
    model.MoveCursor(1, false);
    // The caret stands after the 1, so the text becomes 1xy23; selecting 0 to 2 and deleting then
    // takes away 1x.
    model.Insert(std::string("xy"));  // a paste: a step of its own
    model.SetSelection(0, 2);
    model.Backspace();
    EXPECT_EQ(Utf8(model), "y23");

    model.Undo();
    EXPECT_EQ(Utf8(model), "1xy23");
    EXPECT_EQ(model.Anchor(), 0);
    EXPECT_EQ(model.Cursor(), 2) << "the selection that was removed is back";
    model.Undo();
    EXPECT_EQ(Utf8(model), "123");
    EXPECT_EQ(model.Cursor(), 1);
    model.Undo();
    EXPECT_EQ(Utf8(model), "") << "typed characters undo together";
    EXPECT_FALSE(model.CanUndo());

    // Replays all three steps in their first order: 123, then 1xy23, then y23.
    model.Redo();
    model.Redo();
    model.Redo();
    EXPECT_EQ(Utf8(model), "y23");
    EXPECT_FALSE(model.CanRedo());
    model.Undo();
    model.Insert(std::string("!"));
    EXPECT_FALSE(model.CanRedo()) << "a new edit ends what could be redone";
    EXPECT_EQ(Utf8(model), "!y23") << "typed over the restored selection";
}

TEST(TEditModel, KeysMoveAndDeleteByWholeCharacters) {
    TEditModel model;
    // e + combining acute, a surrogate pair, a digit.
    model.SetText(ToUtf8(QString::fromUtf8("e\u0301\U0001F600" "1")));
    // The units are e at 0, its accent at 1, the pair at 2 and 3, and the digit at 4.
    EXPECT_EQ(model.NextGrapheme(0), 2) << "a letter and its mark move together";
    EXPECT_EQ(model.NextGrapheme(2), 4) << "a pair is one character";
    EXPECT_EQ(model.PreviousGrapheme(4), 2);
    model.MoveCursor(3, false);
    EXPECT_EQ(model.Cursor(), 2) << "never between the halves of a pair";
    model.MoveCursor(4, false);
    model.Backspace();
    EXPECT_EQ(model.Text().ToQString(), QString::fromUtf8("e\u0301" "1"));
    model.MoveCursor(0, false);
    model.Delete();
    EXPECT_EQ(model.Text().ToQString(), "1") << "Delete takes the mark with its letter";
}

TEST(TEditModel, WordsForDoubleClickAndCtrlArrows) {
    TEditModel model;
    // The words cover 0 to 4, 5 to 8 and 10 to 13, ends excluded. The double space at 8 makes the
    // word moves prove that they skip a whole run of spaces.
    model.SetText("12.5 abc  def");
    EXPECT_EQ(model.WordAt(6), Range(5, 8));
    EXPECT_EQ(model.WordAt(1), Range(0, 4)) << "a number is one word";
    EXPECT_EQ(model.WordAt(13), Range(10, 13)) << "at the end: the last word";
    EXPECT_EQ(model.NextWord(0), 5);
    EXPECT_EQ(model.NextWord(5), 10);
    EXPECT_EQ(model.PreviousWord(13), 10);
    EXPECT_EQ(model.PreviousWord(10), 5);
}

TEST(TEditModel, WordAtAfterALeadingUFeffIsAnOrderedRangeInTheText) {
    TEditModel model;
    model.SetText("\xEF\xBB\xBF\xEF\xBF\xBD");  // U+FEFF U+FFFD
    for (qsizetype p = 0; p <= model.Size(); ++p) {
        const auto [from, to] = model.WordAt(p);
        EXPECT_LE(0, from) << p;
        EXPECT_LE(from, to) << p;
        EXPECT_LE(to, model.Size()) << p;
    }
    EXPECT_EQ(model.WordAt(2).second, 2) << "at the end: the word before it, ending there";
}

TEST(TEditModel, ALongTextIsHeldOnceThroughPasteUndoAndRedo) {
    const std::string big(1 << 20, '7');
    TEditModel model;
    // Inserts a copy, because big is needed for the comparisons below.
    model.Insert(std::string(big));
    EXPECT_EQ(model.Size(), static_cast<qsizetype>(big.size()));
    EXPECT_EQ(model.Cursor(), model.Size());
    model.SelectAll();
    // Typed straight after the paste, yet a step of its own: the first undo brings back the long
    // text and only the second empties the model.
    model.Insert(std::string("1"), true);
    EXPECT_EQ(Utf8(model), "1");
    model.Undo();
    EXPECT_EQ(Utf8(model), big);
    model.Undo();
    EXPECT_EQ(Utf8(model), "");
    model.Redo();
    EXPECT_EQ(Utf8(model), big);
}

TEST(TEditModel, NotesChangesForAssistiveTechnologyOnlyWhenAsked) {
    TEditModel model;
    model.SetText("abc");
    model.Insert(std::string("x"));
    EXPECT_TRUE(model.TakeNotes().empty());
    model.NoteChanges(true);
    model.SetSelection(1, 3);
    model.Insert(std::string("Z"));
    const auto notes = model.TakeNotes();
    // An ASSERT, as the lines below index into the notes. The count of two also shows that
    // SetSelection leaves no note; replacing a selection gives the removal first, then the
    // insertion, both at 1.
    ASSERT_EQ(notes.size(), 2U);
    EXPECT_FALSE(notes[0].insertion);
    EXPECT_EQ(notes[0].at, 1);
    EXPECT_EQ(notes[0].removed, "ab");  // "xabc": the caret was at the start
    EXPECT_TRUE(notes[1].insertion);
    EXPECT_EQ(notes[1].at, 1);
    EXPECT_EQ(notes[1].length, 1);
}

// Random edits on hostile text: U+FEFF and U+FFFD, pairs and lone halves of
// them, the UTF-8 encodings of surrogates (pasted), combining marks and
// right-to-left letters. The text is followed on a QString beside the model;
// what a cut, a copy or a drag takes must be the selected part of it, no
// character may be lost on the way to UTF-8 and back, and every range the
// model gives must be ordered and within the text.
class RandomEdits {
public:
    explicit RandomEdits(unsigned seed) : random_(seed) {}

    void Run(int steps) {
        for (int step = 0; step < steps && !testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", text " << testing::PrintToString(shadow_.toStdU16String()));
            const QString before = shadow_;
            bool undoable = true;
            const int action = Pick(7);
            SCOPED_TRACE(testing::Message() << "action " << action);
            switch (action) {
            case 0: Select(); undoable = false; break;
            case 1: Type(); undoable = false; break;
            case 2: Paste(); break;
            case 3: Cut(); break;
            case 4: Drag(); undoable = false; break;  // two steps, as in the box
            case 5: BackspaceOrDelete(); break;
            default: Undo(); undoable = false; break;
            }
            Check();
            if (undoable && shadow_ != before && Pick(3) == 0) {
                model_.Undo();
                ASSERT_EQ(model_.Text().ToQString(), before) << "undo";
                model_.Redo();
                ASSERT_EQ(model_.Text().ToQString(), shadow_) << "redo";
                Check();
            }
        }
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    qsizetype Position() { return std::uniform_int_distribution<qsizetype>(0, shadow_.size())(random_); }
    bool InPair(qsizetype p) const { return p > 0 && p < shadow_.size() && shadow_[p].isLowSurrogate(); }
    qsizetype Boundary() {
        const qsizetype p = Position();
        return InPair(p) ? p - 1 : p;
    }

    // A piece as Qt hands it over (typed, or from Qt's own clipboard), and
    // as the box holds it: a lone surrogate is U+FFFD.
    std::pair<QString, QString> QtPiece() {
        static const QString pieces[] = {
            QString(QChar(0xFEFF)), QString(QChar(0xFFFD)), QStringLiteral("1"), QStringLiteral("."),
            QStringLiteral(" "), QString(QChar(0x0301)), QString(QChar(0x0627)), QString(QChar(0x05D0)),
            QString(QChar(0x200F)), QString::fromUtf8("\U0001F600"), QString(QChar(0xD83D)), QString(QChar(0xDE00))};
        QString given, held;
        for (int n = Pick(4) + 1; n > 0; --n) {
            const QString& piece = pieces[Pick(static_cast<int>(std::size(pieces)))];
            // Two lone halves in a row make a pair, as they would in Qt.
            given += piece;
        }
        for (qsizetype i = 0; i < given.size(); ++i) {
            const bool pair = given[i].isHighSurrogate() && i + 1 < given.size() && given[i + 1].isLowSurrogate();
            if (pair) held += given.mid(i++, 2);
            else held += given[i].isSurrogate() ? QChar(0xFFFD) : given[i];
        }
        return {given, held};
    }

    void Select() {
        model_.SetSelection(Position(), Position());
    }

    void Type() {
        const auto [given, held] = QtPiece();
        Replace(held);
        model_.Insert(QStringView(given), Pick(2) == 0);
    }

    // Bytes from another program: surrogates' encodings, overlong forms and
    // U+FEFF among well-formed characters.
    void Paste() {
        static const char* const pieces[] = {"\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80",
                                             "\xC0\xAF", "1", "\xCC\x81", "\xD8\xA7", "\xEF\xBF\xBD"};
        std::string bytes;
        for (int n = Pick(4) + 1; n > 0; --n) bytes += pieces[Pick(static_cast<int>(std::size(pieces)))];
        Replace(QtDecoded(bytes));
        model_.Insert(dentaku::controls::FromReceivedUtf8(bytes));
    }

    // Ctrl+X: the clipboard takes the selected text, the box loses it.
    void Cut() {
        if (!model_.HasSelection()) return;
        const qsizetype from = model_.SelectionStart(), to = model_.SelectionEnd();
        ASSERT_EQ(model_.SelectedText(), shadow_.mid(from, to - from)) << "what is cut";
        shadow_.remove(from, to - from);
        model_.RemoveSelection();
    }

    // A drag: the drag's data is the selected text; within the box its
    // bytes move to the drop position.
    void Drag() {
        if (!model_.HasSelection()) return;
        const qsizetype from = model_.SelectionStart(), to = model_.SelectionEnd();
        const QString dragged = model_.SelectedText();
        ASSERT_EQ(dragged, shadow_.mid(from, to - from)) << "what is dragged";
        qsizetype drop = Boundary();
        if (drop > from && drop < to) return;  // onto itself: nothing moves
        std::string moved(model_.Text().Utf8Mid(from, to));
        shadow_.remove(from, to - from);
        if (drop >= to) drop -= to - from;
        shadow_.insert(drop, dragged);
        model_.Remove(from, to);
        model_.MoveCursor(drop, false);
        model_.Insert(std::move(moved));
    }

    // One character before the caret, or the grapheme after it: the text
    // loses one range at the caret, and nothing else.
    void BackspaceOrDelete() {
        if (model_.HasSelection()) model_.Deselect();
        const qsizetype caret = model_.Cursor();
        const bool back = Pick(2) == 0;
        const qsizetype other = back ? model_.PreviousCodePoint(caret) : model_.NextGrapheme(caret);
        if (back) model_.Backspace();
        else model_.Delete();
        const qsizetype from = std::min(caret, other), to = std::max(caret, other);
        shadow_.remove(from, to - from);
        ASSERT_EQ(model_.Cursor(), from);
    }

    void Undo() {
        // No shadow of the history: the text after an undo is taken as it
        // is, and Run's check after an edit proves undo on its own.
        model_.Undo();
        shadow_ = model_.Text().ToQString();
    }

    // The selection (or the caret) replaced by `text`, on the shadow.
    void Replace(const QString& text) {
        const qsizetype from = model_.SelectionStart(), to = model_.SelectionEnd();
        shadow_.replace(from, to - from, text);
    }

    void Check() {
        const EditText& text = model_.Text();
        ASSERT_EQ(text.ToQString(), shadow_);
        ASSERT_EQ(text.Size(), shadow_.size());
        ASSERT_EQ(std::string(text.Utf8()), ToUtf8(shadow_)) << "UTF-8 and back keeps every character";
        const auto within = [&](qsizetype p) { return p >= 0 && p <= shadow_.size() && !InPair(p); };
        ASSERT_TRUE(within(model_.Cursor()) && within(model_.Anchor()));
        ASSERT_EQ(model_.SelectedText(), shadow_.mid(model_.SelectionStart(), model_.SelectionEnd() - model_.SelectionStart()))
            << "what is copied";
        qsizetype from = Boundary(), to = Boundary();
        if (from > to) std::swap(from, to);
        ASSERT_EQ(text.Mid(from, to), shadow_.mid(from, to - from)) << from << "," << to;

        const qsizetype p = Boundary();
        const auto [wordFrom, wordTo] = model_.WordAt(p);
        EXPECT_TRUE(within(wordFrom) && within(wordTo) && wordFrom <= wordTo) << "word at " << p;
        EXPECT_TRUE(shadow_.isEmpty() || (wordFrom <= p && p <= wordTo)) << "word at " << p;
        const qsizetype next = model_.NextGrapheme(p), previous = model_.PreviousGrapheme(p);
        EXPECT_TRUE(within(next) && (p == shadow_.size() ? next == p : next > p)) << "grapheme after " << p;
        EXPECT_TRUE(within(previous) && (p == 0 ? previous == 0 : previous < p)) << "grapheme before " << p;
        const qsizetype nextWord = model_.NextWord(p), previousWord = model_.PreviousWord(p);
        EXPECT_TRUE(within(nextWord) && nextWord >= p) << "word after " << p;
        EXPECT_TRUE(within(previousWord) && previousWord <= p) << "word before " << p;
    }

    std::mt19937 random_;
    TEditModel model_;
    QString shadow_;
};

TEST(TEditModel, RandomEditsOfHostileTextLoseNoCharacterAndGiveOrderedRanges) {
    for (const unsigned seed : {1U, 2U, 3U, 4U}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RandomEdits(seed).Run(3000);
    }
}

} // namespace
