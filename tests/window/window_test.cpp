// The real main window, in-process under the test X server: layout, keyboard
// and focus rules, the calculator driven through its buttons, the error box,
// bad input, and a model-based run against the engine.
#include "window_support.h"

#include "form/mul_div.h"
#include "shell/app_text.h"
#include "platform/linux/x_selection.h"
#include "platform/selection_reader.h"
#include "test_locales.h"
#include "shell/resources/MAINICON.xpm"

#include <dentaku/calculator.h>
#include <dentaku/exceptions.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <type_traits>

#include <sys/resource.h>
#include <unistd.h>


namespace {

// Expected-text helpers.
std::string ShownText(const std::string& message) { return dentaku::app::WithClosingPoint(message); }
// Passes the engine's own wording through the same closing-point step as ShownText, so a test
// compares the whole box text without spelling the message out. The wording itself is pinned by
// the literal "empty entry" rows of kSequences.
std::string NotAFloat(const std::string& entry) {
    return ShownText(dentaku::NotAFloatMessage(entry));
}

// Resolution the run was started with (the test runs set QT_FONT_DPI).
int ExpectedDpi() {
    // Without the variable the run counts as 96 dpi, the resolution of the designed layout. atoi
    // gives 0 for a value that is no number, and the logicalDpiY check in WindowSettings then
    // fails.
    const char* forced = std::getenv("QT_FONT_DPI");
    return forced != nullptr ? std::atoi(forced) : 96;
}

// Gives each test a fresh, shown and active TForm1. Tests act on it through Type, Click and Key,
// and read back the entry text, the accumulator and the pending operation. Boxes go through the
// boxes member: a test announces how many it expects before the press that raises them and takes
// the records afterwards.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // The global has to follow the fixture's pointer: the accessibility handlers further down
        // are plain function pointers that can capture nothing, so they find the entry through
        // Form1.
        Form1 = form = new TForm1;
        form->show();
        form->activateWindow();
        // Without an active window no widget has the keyboard focus, and tests that read Focused()
        // at once would see null. A failure here ends SetUp, the test body is skipped and TearDown
        // still deletes the form.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, slack::kWindowSystem));
        // The order matters: it is the tab order of the buttons, and
        // FocusedButtonIsDrawnAsTheDefaultOne walks this array one Tab at a time.
        buttons = {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5};
    }
    void TearDown() override {
        // Deletes whichever form is current, which need not be the one SetUp made:
        // SequencesThroughTheButtons replaces it for every row. A test that swaps the form must
        // therefore update form, Form1 and buttons together.
        delete form;
        Form1 = nullptr;
    }

    QPushButton* ButtonFor(char caption) const {
        for (QPushButton* b : buttons)
            if (b->text() == QChar(caption)) return b;
        // A caption no button has throws instead of returning null, so a mistyped table row fails
        // as an exception in that test and not as a click on nothing.
        throw std::invalid_argument("no such button");
    }
    // Types text into the entry box, replacing what it holds.
    void Type(const QString& text) {
        // The click moves the focus to the entry as a user would. Selecting everything after it,
        // not before, matters because a click in the text would drop the selection, and the new
        // text would be inserted instead of replacing the old.
        QTest::mouseClick(form->Edit1, Qt::LeftButton);
        form->Edit1->selectAll();
        // Printable ASCII, codes 32 to 126, can be sent key by key. all_of is true for an empty
        // text, so the empty case has to be tested first below: keyClicks with nothing to type
        // would leave the old text standing.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
        if (text.isEmpty()) {
            // Delete removes the selection made above, which is the whole text. On an entry that
            // is already empty it changes nothing.
            QTest::keyClick(form->Edit1, Qt::Key_Delete);
        } else if (ascii) {
            QTest::keyClicks(form->Edit1, text);
        } else {
            // Other text arrives as an input method commits it.
            QInputMethodEvent commit;
            // A commit replaces the selection as typing does, so the selectAll above serves this
            // path too. The tests with Japanese and Hebrew text rely on that.
            commit.setCommitString(text);
            QApplication::sendEvent(form->Edit1, &commit);
        }
    }
    void Click(char caption) { QTest::mouseClick(ButtonFor(caption), Qt::LeftButton); }
    // Null while no window of the program is active, for instance just after a box has closed.
    // Callers that read it after a box first wait for the window or go through Key.
    QWidget* Focused() const { return QApplication::focusWidget(); }
    // Keys go where the keyboard focus is. After a box closes, the window's
    // activation comes back from the X server in its own time, and until then
    // no widget has the focus: wait for it rather than send keys nowhere.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (Focused() == nullptr) {
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form, slack::kWindowSystem)) << "the window never became active again";
        }
        QWidget* const target = Focused();
        // ASSERT returns from Key alone, not from the test that called it. The failure is
        // recorded, but the test carries on without the key having been sent.
        ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    // Read past the form's public face by the test probe, because a failed step must leave this
    // value alone and the entry text would not show a change. Tests that care about the sign of
    // zero compare it through Bits.
    double A() const { return TForm1Probe::Accumulator(*form); }
    // The tables below use these values: 0 for nothing pending, 1 for "+", 2 for "-", 3 for "*"
    // and 4 for "/". "5 + -" therefore ends with 2, the last operator pressed.
    double Op() const { return TForm1Probe::PendingOp(*form); }
    std::string Entry() const { return form->Edit1->text().toStdString(); }

    TForm1* form = nullptr;
    std::array<QPushButton*, 5> buttons{};
    // Part of the fixture and not of the form, so it outlives the form that TearDown deletes and
    // the ones that SequencesThroughTheButtons replaces.
    BoxCatcher boxes;
};

// ---- Layout -------------------------------------------------------------

struct ControlRow {
    // The rows stand in the order the form creates its controls, since
    // ControlsAtTheirScaledPositions compares row i with Controls()[i]. The same index also picks
    // the rectangle in kScaled.
    const char* name;
    QRect rect;
    // Compared for buttons alone; the entry's empty string is a filler, and its text is checked
    // separately.
    const char* caption;
};

// The designed layout at 96 dpi with a font whose "0" is 12 pixels high.
const ControlRow kDesigned[] = {
    {"Edit1", QRect(168, 72, 121, 20), ""},   {"Button1", QRect(168, 112, 75, 25), "+"},
    {"Button2", QRect(264, 112, 75, 25), "="}, {"Button3", QRect(168, 152, 75, 25), "-"},
    {"Button4", QRect(168, 192, 75, 25), "*"}, {"Button5", QRect(168, 232, 75, 25), "/"},
};

// The same, worked out by hand for the text heights BIZ UDPGothic gives at
// 96, 120, 144 and 192 dpi (its lines are as high as its pixel size): the
// controls grow by 5/4, 3/2 and 2, the entry box's height follows its font.
const std::map<int, std::array<QRect, 6>> kScaled = {
    {12, {kDesigned[0].rect, kDesigned[1].rect, kDesigned[2].rect, kDesigned[3].rect,
          kDesigned[4].rect, kDesigned[5].rect}},
    {15, {QRect(210, 90, 151, 23), QRect(210, 140, 94, 31), QRect(330, 140, 94, 31),
          QRect(210, 190, 94, 31), QRect(210, 240, 94, 31), QRect(210, 290, 94, 31)}},
    {18, {QRect(252, 108, 182, 26), QRect(252, 168, 113, 38), QRect(396, 168, 113, 38),
          QRect(252, 228, 113, 38), QRect(252, 288, 113, 38), QRect(252, 348, 113, 38)}},
    {24, {QRect(336, 144, 242, 32), QRect(336, 224, 150, 50), QRect(528, 224, 150, 50),
          QRect(336, 304, 150, 50), QRect(336, 384, 150, 50), QRect(336, 464, 150, 50)}},
};

// Checks what the window looks like before anyone touches it: place and size, font, background and
// icon. The frame check holds only where no window manager adds a border or moves the window.
TEST_F(Window, WindowSettings) {
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->frameGeometry(), QRect(221, 158, 696, 480)) << "the server runs no window manager, "
                                                                   "so frame and client coincide";
    EXPECT_EQ(form->logicalDpiY(), ExpectedDpi());
    EXPECT_EQ(form->devicePixelRatioF(), 1.0) << "Qt's own high-dpi scaling would resize the window";
    // The font grows with the resolution in whole pixels: 12 * 120 / 96 = 15 at 120 dpi and 12 *
    // 192 / 96 = 24 at 192 dpi. These are the keys of kScaled.
    EXPECT_EQ(form->font().pixelSize(), dentaku::form::MulDiv(12, ExpectedDpi(), 96));
    EXPECT_FALSE(form->font().bold());
    EXPECT_FALSE(form->font().italic());
    // QFontInfo names the face really in use, while font().family() would repeat the one asked for
    // even if the system had substituted another.
    const QString face = QFontInfo(form->font()).family();
    EXPECT_TRUE(face == "BIZ UDPGothic" || face == "ＭＳ Ｐゴシック" || face == "MS PGothic")
        << "a face with the designed metrics, not " << face.toStdString();
    // The scaled layout is looked up by text height, so a face whose lines are taller than its
    // pixel size would move every control away from the worked-out rectangles.
    EXPECT_EQ(QFontMetrics(form->font()).height(), form->font().pixelSize()) << "lines as high as the font";
    const QWidget* client = form->ClientArea();
    EXPECT_EQ(client->backgroundRole(), QPalette::Button) << "painted in the button face";
    EXPECT_TRUE(client->autoFillBackground());
    const QImage painted = form->grab().toImage();
    // The point (5, 5) is clear of all controls: the leftmost one starts at x = 168 and the
    // topmost at y = 72 even at 96 dpi, so the pixel shows the plain background.
    EXPECT_EQ(painted.pixelColor(5, 5), form->palette().color(QPalette::Button));
    // The application's icon, shown by the window, is the 32x32 MAINICON.
    EXPECT_FALSE(form->windowIcon().isNull());
    // value(0) gives an invalid size when the icon has no sizes at all, so a missing icon fails
    // the comparison instead of reading past the end of the list.
    EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
    const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << "the corners are transparent";
    EXPECT_EQ(icon.pixelColor(16, 16).alpha(), 255);
    // The pixels the program is built with are those of MAINICON.xpm as Qt
    // reads the file.
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), QImage(MAINICON).convertToFormat(QImage::Format_ARGB32));
}

TEST_F(Window, ControlsAtTheirScaledPositions) {
    // Positions scale by text height over 12 and round to the nearest pixel, halves upwards. At
    // height 18 the entry's width is 121 * 18 / 12 = 181.5, so 182, and a button's height 25 * 18
    // / 12 = 37.5, so 38. The entry's height is instead the text height plus 8: 20, 23, 26 and 32.
    const int textHeight = QFontMetrics(form->font()).height();
    const auto hand = kScaled.find(textHeight);
    // A text height outside the table stops the test here, because the comparisons below
    // dereference the iterator.
    ASSERT_NE(hand, kScaled.end()) << "no hand-worked layout for a text height of " << textHeight;
    ASSERT_EQ(form->Controls().size(), 6);
    for (int i = 0; i < 6; ++i) {
        QWidget* control = form->Controls()[i];
        EXPECT_EQ(control->objectName(), kDesigned[i].name) << "creation order";
        EXPECT_EQ(control->geometry(), hand->second[static_cast<std::size_t>(i)]) << kDesigned[i].name;
        EXPECT_TRUE(control->isVisible() && control->isEnabled());
        EXPECT_EQ(control->font(), form->font()) << "controls use the window's font";
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), kDesigned[i].caption);
            // This is the property. How a focused button is drawn is another matter and is checked
            // in FocusedButtonIsDrawnAsTheDefaultOne.
            EXPECT_FALSE(button->isDefault());
        }
    }
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_FALSE(form->Edit1->isReadOnly());
}

TEST_F(Window, EqualsFitsTheWindowsWidth) {
    const QRect equals = form->Button2->geometry();
    EXPECT_LE(equals.x() + equals.width(), form->width()) << "the window is wide enough for \"=\"";
    // Its caption is in view unscrolled, also beside a vertical scroll bar.
    QApplication::processEvents();
    // There may be no scroll area, in which case the client area itself is what the user sees.
    // With one, its viewport is already narrower by the width of a vertical bar, which is the
    // harder case.
    const QWidget* viewport = form->ScrollArea() != nullptr ? form->ScrollArea()->viewport() : form->ClientArea();
    const QPoint centre = form->Button2->mapTo(viewport, form->Button2->rect().center());
    // Integer division rounds down, so the extra pixel covers an odd width: a caption 7 pixels
    // wide gives 3 + 1 = 4 on either side of the centre.
    const int halfCaption = form->Button2->fontMetrics().horizontalAdvance("=") / 2 + 1;
    EXPECT_LE(centre.x() + halfCaption, viewport->width());
    EXPECT_GE(centre.x() - halfCaption, 0);
}

// ---- Qt's own texts in the user's language -----------------------------------

// The entry's context menu as Qt builds it, without mnemonics and shortcuts.
QStringList ContextMenuTexts(TEdit* edit) {
    // The menu belongs to the caller, so the unique_ptr deletes it. The texts are copied out
    // first, and nothing in the returned list points into it.
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // Qt puts the shortcut after a tab in the same string: "Undo\tCtrl+Z" is cut to "Undo".
        QString text = action->text().section(QChar('\t'), 0, 0);
        // The order counts. Japanese texts carry the mnemonic as a suffix such as "(&T)", which
        // must go as a whole; removing the "&" first would leave "(T)" behind. The second step
        // then handles a mnemonic inside a word, as in "Cu&t".
        text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QChar('&'));
        texts << text;
    }
    return texts;
}

TEST_F(Window, QtsOwnTextsAreInTheUserLanguage) {
    // An empty list of languages gives an empty string here, which matches neither branch below
    // and ends in the skip.
    const QString language = QLocale().uiLanguages().value(0);
    QStringList expected;
    if (language.startsWith(QStringLiteral("ja"))) {
        expected = {"元に戻す", "やり直す", "切り取り", "コピー", "貼り付け", "削除", "すべてを選択"};
    } else if (language.startsWith(QStringLiteral("en")) || language == QStringLiteral("C")) {
        expected = {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"};
    } else {
        GTEST_SKIP() << "no expected texts for " << language.toStdString();
    }
    // Joined into one string, the comparison covers the number, order and wording of the items at
    // once, and a failure prints both menus in full.
    EXPECT_EQ(ContextMenuTexts(form->Edit1).join(" | ").toStdString(), expected.join(" | ").toStdString())
        << language.toStdString();
    // The program's own texts stay as they are.
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->Button2->text(), "=");
}

TEST_F(Window, EntryHasNoLengthLimitOfItsOwn) {
    // Well past 32767, the length at which a QLineEdit stops by default, so a limit inherited from
    // such a box would show as a shorter text.
    const QString text(100000, QChar('9'));
    QApplication::clipboard()->setText(text);
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Edit1->text().size(), text.size());
}

TEST_F(Window, ScrollBarsFollowTheClientAreaNotTheControls) {
    const QRect five = form->Button5->geometry();
    const QRect equals = form->Button2->geometry();
    // The smallest client area that shows everything: "=" reaches furthest right and "/" furthest
    // down. At 96 dpi that is 264 + 75 = 339 by 232 + 25 = 257.
    const int needWidth = equals.x() + equals.width();
    const int needHeight = five.y() + five.height();
    // Events are processed first because a resize takes effect on the bars in the event loop. No
    // scroll area counts as no bars, so callers need not tell the two apart. The pair is
    // horizontal, then vertical.
    const auto bars = [&] {
        QApplication::processEvents();
        const QScrollArea* area = form->ScrollArea();
        if (area == nullptr) return std::pair(false, false);
        return std::pair(area->horizontalScrollBar()->isVisible(), area->verticalScrollBar()->isVisible());
    };
    EXPECT_EQ(bars(), std::pair(false, false));
    form->resize(needWidth, needHeight);
    EXPECT_EQ(bars(), std::pair(false, false)) << "exactly the controls' extent needs no bar";
    ASSERT_EQ(Focused(), form->Edit1);
    Type("12");
    // One pixel too narrow while the height has room to spare, so the horizontal bar that appears
    // does not itself force a vertical one. The resize to needHeight - 1 further down is the same
    // check the other way round.
    form->resize(needWidth - 1, 480);
    EXPECT_EQ(bars(), std::pair(true, false));
    EXPECT_EQ(Focused(), form->Edit1) << "the focus stays in the entry as the bars come";
    EXPECT_EQ(form->Edit1->text(), "12");
    form->resize(696, needHeight - 1);
    EXPECT_EQ(bars(), std::pair(false, true));
    form->resize(200, 150);
    EXPECT_EQ(bars(), std::pair(true, true));
    for (int i = 0; i < 6; ++i) {
        // at() throws where the text height has no worked-out layout, while operator[] is not
        // available on the const map.
        EXPECT_EQ(form->Controls()[i]->size(), kScaled.at(QFontMetrics(form->font()).height())[static_cast<std::size_t>(i)].size())
            << "resizing never resizes a control";
    }
    // Reaching "/" by the keyboard scrolls it into view.
    EXPECT_EQ(Focused(), form->Edit1);
    // Shift+Tab from the first control wraps to the last one. At 200 by 150 that button lies
    // outside the view, since at 96 dpi it starts at y = 232, so the scrolling checked below is
    // really needed.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), form->Button5);
    QApplication::processEvents();
    const QScrollArea* area = form->ScrollArea();
    ASSERT_NE(area, nullptr);
    // The button's rectangle is moved into the viewport's coordinates, which take the scroll
    // offset into account; its own geometry would not change with scrolling.
    const QRect inViewport(form->Button5->mapTo(area->viewport(), QPoint(0, 0)), form->Button5->size());
    EXPECT_TRUE(area->viewport()->rect().contains(inViewport)) << "scrolled into view";
    form->resize(696, 480);
    EXPECT_EQ(bars(), std::pair(false, false));
    EXPECT_EQ(form->Button5->pos(), five.topLeft()) << "controls are back where they were";
}

TEST_F(Window, AssistiveTechnologyReadsCaptionEntryAndButtons) {
    // The interfaces come from Qt's cache and stay Qt's property, so the test does not delete
    // them. They are asked for afresh for every widget.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), "Form1");
    for (QPushButton* b : buttons) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), b->text());
    }
    Type("12.5");
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(form->Edit1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->role(), QAccessible::EditableText);
    // The entry's text must be read as a value and not as a name: a reader speaks the name as a
    // label and the value as what the user has put in.
    EXPECT_EQ(entry->text(QAccessible::Value), "12.5");
}

// ---- Keyboard and focus ---------------------------------------------------

TEST_F(Window, FirstActivationFocusesTheEntry) {
    // Nothing in SetUp sets a focus, it just shows and activates the window, so the focus found
    // here is the form's own choice.
    EXPECT_EQ(Focused(), form->Edit1);
    QTest::keyClicks(Focused(), "42");
    EXPECT_EQ(Entry(), "42");
}

TEST_F(Window, TabOrderBothWays) {
    const std::vector<QWidget*> order = {form->Edit1,   form->Button1, form->Button2,
                                         form->Button3, form->Button4, form->Button5};
    for (std::size_t i = 1; i <= order.size(); ++i) {
        Key(Qt::Key_Tab);
        // The remainder closes the circle: step 6 gives 6 % 6 = 0, the entry again, so the second
        // loop starts from the same place as the first.
        EXPECT_EQ(Focused(), order[i % order.size()]) << "Tab step " << i;
    }
    for (std::size_t i = 1; i <= order.size(); ++i) {
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        // Counts backwards from the entry without going below zero: step 1 gives (12 - 1) % 6 = 5,
        // which is Button5, and step 6 gives 0, the entry.
        EXPECT_EQ(Focused(), order[(order.size() * 2 - i) % order.size()]) << "Shift+Tab step " << i;
    }
    // A button is used here and not the entry, so that no editing key handling in the entry can
    // account for the focus staying put.
    form->Button3->setFocus(Qt::OtherFocusReason);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    Key(Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(Focused(), form->Button3) << "Tab with Ctrl or Alt does not move";
}

TEST_F(Window, ArrowsMoveBetweenButtonsAndWrap) {
    const std::vector<QWidget*> order = {form->Edit1,   form->Button1, form->Button2,
                                         form->Button3, form->Button4, form->Button5};
    // Starts at 1 because the entry has its own use for the arrows, checked at the end. It also
    // keeps i - 1 from underflowing.
    for (std::size_t i = 1; i < order.size(); ++i) {
        for (const int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            const bool next = key == Qt::Key_Right || key == Qt::Key_Down;
            order[i]->setFocus(Qt::OtherFocusReason);
            Key(key);
            // From Button5, Right and Down give 6 % 6 = 0, the entry; from Button1, Left and Up
            // give 0 as well. The entry thus belongs to the ring of the arrows, though they cannot
            // leave it.
            const std::size_t want = next ? (i + 1) % order.size() : i - 1;
            EXPECT_EQ(Focused(), order[want]) << "from " << order[i]->objectName().toStdString()
                                              << " key " << key;
        }
    }
    // In the entry box the arrows move the caret, not the focus.
    Type("123");
    form->Edit1->setCursorPosition(3);
    Key(Qt::Key_Left);
    Key(Qt::Key_Up);
    Key(Qt::Key_Left);
    EXPECT_EQ(Focused(), form->Edit1);
    // From 3 the two Left keys lead to 1, so Up in between has moved neither the caret nor the
    // focus.
    EXPECT_EQ(form->Edit1->cursorPosition(), 1);
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // How many clicked signals the focused button must send for this key.
    // EnterAndEscapeInTheEntryPressNothing borrows the struct for its keys and expects no press
    // whatever stands here.
    int presses;
};

const KeyCase kButtonKeys[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, 1},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
    {"Space", Qt::Key_Space, Qt::NoModifier, 1},
    {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, 0},
    {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, 0},
    {"Alt+Return", Qt::Key_Return, Qt::AltModifier, 0},
    {"Shift+Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, 0},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, 0},
    {"Alt+P", Qt::Key_P, Qt::AltModifier, 0},
    {"Alt+Plus", Qt::Key_Plus, Qt::AltModifier, 0},
    {"Plus", Qt::Key_Plus, Qt::NoModifier, 0},
};

TEST_F(Window, KeysOnAFocusedButton) {
    // A readable number, so that the presses below are ordinary steps. Text that is no number
    // would raise an error box in the middle of the key table.
    Type("5");
    for (QPushButton* button : buttons) {
        for (const KeyCase& c : kButtonKeys) {
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            // Spies on the other four buttons catch a key that presses the wrong one. QSignalSpy
            // is a QObject and cannot be copied or moved, hence the pointers. All spies are made
            // anew for every key, so counts start from zero.
            std::vector<std::unique_ptr<QSignalSpy>> others;
            for (QPushButton* other : buttons)
                if (other != button) others.push_back(std::make_unique<QSignalSpy>(other, &QAbstractButton::clicked));
            button->setFocus(Qt::TabFocusReason);
            Key(c.key, c.modifiers);
            EXPECT_EQ(pressed.count(), c.presses) << c.name << " on " << button->text().toStdString();
            for (const auto& spy : others) EXPECT_EQ(spy->count(), 0) << c.name << " pressed another button";
            EXPECT_EQ(Focused(), button) << c.name << " moved the focus";
            // A press may have written a result into the entry. Putting "5" back gives the next
            // key the same readable number to start from.
            form->Edit1->setText("5");
        }
    }
}

TEST_F(Window, EnterAndEscapeInTheEntryPressNothing) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* b : buttons) spies.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    Type("5");
    for (const KeyCase& c : {KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 0},
                             KeyCase{"Enter", Qt::Key_Enter, Qt::KeypadModifier, 0},
                             KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 0},
                             KeyCase{"Alt+E", Qt::Key_E, Qt::AltModifier, 0}})
        Key(c.key, c.modifiers);
    for (const auto& spy : spies) EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(Entry(), "5") << "Alt+letter types nothing either";
    // Sent after the spies were read, but it must still type: on a button the same key is a press.
    Key(Qt::Key_Space);
    EXPECT_EQ(Entry(), "5 ") << "Space is an ordinary character in the entry";
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Window, MouseClickLeavesTheFocusOnTheButton) {
    Type("6");
    Click('+');
    EXPECT_EQ(Focused(), form->Button1);
    // The digit goes to the focused button, which has no use for it. The accumulator of 6 shows
    // that the click itself was a normal step.
    QTest::keyClicks(Focused(), "7");
    EXPECT_EQ(Entry(), "6") << "typing after a click does not reach the entry";
    EXPECT_EQ(A(), 6.0);
}

// The focus can come back to the entry by Tab, Shift+Tab, an arrow or the mouse. The first three
// must select the whole number so that typing replaces it; the mouse must leave the caret where it
// was pointed.
TEST_F(Window, EntrySelectsAllOnlyWhenReachedByTheKeyboard) {
    Type("123");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form->Edit1->selectedText(), "123") << "Shift+Tab";
    // From the last button one Tab goes round to the entry, which is a different way in from the
    // Shift+Tab above.
    form->Button5->setFocus(Qt::OtherFocusReason);
    Key(Qt::Key_Tab);
    EXPECT_EQ(form->Edit1->selectedText(), "123") << "Tab";
    form->Button1->setFocus(Qt::OtherFocusReason);
    Key(Qt::Key_Left);
    EXPECT_EQ(Focused(), form->Edit1);
    EXPECT_EQ(form->Edit1->selectedText(), "123") << "an arrow key";
    QTest::keyClicks(Focused(), "9");
    EXPECT_EQ(Entry(), "9") << "typing replaces the selected number";

    Type("456");
    form->Button1->setFocus(Qt::OtherFocusReason);
    // A point three pixels from the left edge, so the caret lands before the "4". The explicit
    // position matters because the default click is at the centre of the box.
    QTest::mouseClick(form->Edit1, Qt::LeftButton, Qt::NoModifier, QPoint(3, form->Edit1->height() / 2));
    EXPECT_EQ(Focused(), form->Edit1);
    EXPECT_FALSE(form->Edit1->hasSelectedText()) << "a mouse click selects nothing";
    EXPECT_EQ(form->Edit1->cursorPosition(), 0) << "the caret goes where the user clicked";
}

// Reads the option the style draws a button with, through a member pointer
// taken in a subclass: the button itself is no such subclass.
struct ButtonPeek : QPushButton {
    // initStyleOption is protected, and naming it through ButtonPeek is what makes it accessible.
    // The pointer's type is still that of a QPushButton member, so it may be applied to any button
    // without a cast, and since the function is virtual an override in the button's own class is
    // the one that runs.
    static void InitStyleOption(const QPushButton& button, QStyleOptionButton* option) {
        (button.*&ButtonPeek::initStyleOption)(option);
    }
};
// Looks at the option handed to the style and not at isDefault(), because the form's buttons show
// the default frame while focused without having the property set.
bool DrawnAsDefault(QPushButton* button) {
    QStyleOptionButton option;
    ButtonPeek::InitStyleOption(*button, &option);
    return (option.features & QStyleOptionButton::DefaultButton) != 0;
}

TEST_F(Window, FocusedButtonIsDrawnAsTheDefaultOne) {
    for (QPushButton* b : buttons) EXPECT_FALSE(DrawnAsDefault(b)) << "entry focused";
    // Begins with the focus in the entry, so the first Tab reaches Button1 and the array is
    // followed in step. The nested loop checks that the frame has left the previous button as
    // well.
    for (QPushButton* focused : buttons) {
        Key(Qt::Key_Tab);
        ASSERT_EQ(Focused(), focused);
        for (QPushButton* b : buttons) EXPECT_EQ(DrawnAsDefault(b), b == focused);
    }
    Key(Qt::Key_Tab);
    for (QPushButton* b : buttons) EXPECT_FALSE(DrawnAsDefault(b)) << "back in the entry";
}

// Under a theme whose buttons press on Return by themselves (GNOME's), the
// window's own rules must still hold; this checks the run really has one.
TEST(Theme, ButtonPressKeysOfThisRun) {
    // The variable is set by the run that uses such a theme. Without it there is nothing to prove,
    // and the key tests above cover the generic theme.
    if (std::getenv("DENTAKU_TEST_THEME_PRESSES_ON_RETURN") == nullptr)
        GTEST_SKIP() << "run under the generic theme";
    QPushButton plain("plain");
    plain.show();
    plain.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain, slack::kWindowSystem));
    QSignalSpy pressed(&plain, &QAbstractButton::clicked);
    // Shift+Return is the key that tells them apart: a bare button presses on it under this theme,
    // while kButtonKeys demands no press from the form's buttons.
    QTest::keyClick(&plain, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(pressed.count(), 1) << "a bare Qt button should press on Shift+Return under this theme";
}

// ---- The entry box as an editor ----------------------------------------------

TEST_F(Window, EntryShowsProgramTextFromItsStartAndTypedTextUpToTheCaret) {
    TEdit* edit = form->Edit1;
    // A point just inside the left edge at mid-height. PositionAt there tells which character is
    // the first in view, and so how far the text is scrolled.
    const QPoint leftEdge(4, edit->height() / 2);
    const QString digits(5000, QChar('8'));
    edit->setText(digits);
    QApplication::processEvents();
    EXPECT_EQ(edit->cursorPosition(), 0) << "text the program puts in starts at the caret";
    EXPECT_EQ(edit->PositionAt(leftEdge), 0) << "and is shown from its start";

    QApplication::clipboard()->setText(digits);
    // A focus by mouse does not select the text, so the paste adds to it. After a keyboard focus
    // it would replace the digits and the length below would be 5000 instead of 10000.
    edit->setFocus(Qt::MouseFocusReason);
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->cursorPosition(), 2 * digits.size()) << "a paste leaves the caret after it";
    EXPECT_TRUE(edit->CursorRect().intersects(edit->rect())) << "and the caret in view";
    // Both halves are 5000 digits long, so a first visible position past 5000 means the pasted
    // half is in view.
    EXPECT_GT(edit->PositionAt(leftEdge), digits.size()) << "scrolled to the end";
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->PositionAt(leftEdge), 0);

    // The result of a step is program text too.
    Type("1e1");
    Click('+');
    Type("2");
    Click('=');
    EXPECT_EQ(Entry(), "12");
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(Window, EntryEditsLikeALineEdit) {
    TEdit* edit = form->Edit1;
    Type("12.5 34");
    // Double click selects a word; the selection is hidden, not dropped,
    // while the focus is elsewhere.
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, edit->CharacterRect(5).center().toPoint());
    EXPECT_EQ(edit->selectedText(), "34");
    form->Button1->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edit->selectedText(), "34");
    edit->setFocus(Qt::OtherFocusReason);
    // Deletes the hidden selection kept from before the focus change. OtherFocusReason matters:
    // coming back by the keyboard would have selected everything, and the whole entry would go.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Entry(), "12.5 ");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Entry(), "12.5 34");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Entry(), "12.5 ");
    // From the end of "12.5 " two steps select the "5" and the space after it, and cutting them
    // leaves "12.".
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit->selectedText(), "5 ");
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Entry(), "12.");
    EXPECT_EQ(QApplication::clipboard()->text(), "5 ");
    // The primary selection exists on X11 but not on every platform, so this part is left out
    // where the clipboard does not offer it.
    if (QApplication::clipboard()->supportsSelection()) {
        QApplication::processEvents();
        // The cut text has left the selection, so the primary selection is empty while the
        // clipboard holds "5 ".
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "") << "the primary selection is what is selected now";
        edit->selectAll();
        // Shrinks and regrows the selection by keys, so the primary selection has to follow more
        // than one change before it is compared.
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "12.");
    }
}

TEST_F(Window, EntryTakesInputMethodTextAndRightToLeftText) {
    TEdit* edit = form->Edit1;
    Type("1");
    // An event with a composition string and no commit string: the input method shows the text at
    // the caret while the user still chooses. The surrounding text the method asks for must leave
    // it out as well.
    QInputMethodEvent compose(QStringLiteral("けい"), {});
    QApplication::sendEvent(edit, &compose);
    EXPECT_EQ(Entry(), "1") << "text being composed is not yet the entry's";
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImSurroundingText).toString(), "1");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("計"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(Entry(), "1計");
    EXPECT_EQ(edit->cursorPosition(), 2);

    // Hebrew reads from the right: its first letter is at the right edge.
    Type(QStringLiteral("\u05D0\u05D1\u05D2"));
    QApplication::processEvents();
    // Four pixels inside the right edge, where a right-to-left text begins. The caret after typing
    // is at 3, the logical end, which lies on the left.
    EXPECT_EQ(edit->PositionAt(QPointF(edit->width() - 4, edit->height() / 2)), 0);
    EXPECT_EQ(edit->cursorPosition(), 3);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->cursorPosition(), 2) << "Right moves towards the start of right-to-left text";
}

// The events (text inserted, removed, updated, caret moved) go out only
// while an AT-SPI bridge is active: the run window.accessible-events gives
// the test a session bus of its own for that.
TEST_F(Window, EntryTellsAssistiveTechnologyItsTextCaretAndSelection) {
    TEdit* edit = form->Edit1;
    // With the variable set the bridge must come up, so its absence is a failure. Without it the
    // events are checked if a bridge happens to be active, and the interface checks at the end run
    // either way.
    if (std::getenv("DENTAKU_TEST_ACCESSIBLE") != nullptr) {
        // The bridge comes up once the bus has answered.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, slack::kSessionBus))
            << "no AT-SPI bridge on the session bus";
    }
    if (QAccessible::isActive()) {
        struct Seen {
            QAccessible::Event type;
            int position;
            QString text;
        };
        // Static because the handler is a plain function pointer and its lambda can capture
        // nothing. It outlives the test, so it is cleared before use in case the test is run again
        // in the same process.
        static std::vector<Seen> seen;
        seen.clear();
        // Returns the handler that was in place, here the bridge's. The bridge hears nothing until
        // it is put back below, so everything between the two calls goes to the test alone.
        const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->object() != Form1->Edit1) return;
            switch (event->type()) {
            case QAccessible::TextInserted: {
                auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
                seen.push_back({event->type(), e->changePosition(), e->textInserted()});
                break;
            }
            case QAccessible::TextRemoved: {
                auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
                seen.push_back({event->type(), e->changePosition(), e->textRemoved()});
                break;
            }
            case QAccessible::TextUpdated: {
                auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
                // Both halves go into one string with a bar between them: "5" put into the empty
                // entry gives "|5".
                seen.push_back({event->type(), e->changePosition(), e->textRemoved() + "|" + e->textInserted()});
                break;
            }
            case QAccessible::TextCaretMoved:
                seen.push_back({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
                break;
            case QAccessible::TextSelectionChanged: {
                auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
                seen.push_back({event->type(), e->selectionStart(), QString::number(e->selectionEnd())});
                break;
            }
            default: break;
            }
        });
        // A mouse focus does not select the text, which would add selection events in front of the
        // expected ones.
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(edit, "12");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        edit->setText("5");
        QAccessible::installUpdateHandler(bridge);
        // What the keys above must produce: each typed digit is told as an insertion at its place
        // followed by the caret after it, and the deletion as one removal of "12" at 0.
        const std::vector<Seen> expected = {
            {QAccessible::TextInserted, 0, "1"},  {QAccessible::TextCaretMoved, 1, {}},
            {QAccessible::TextInserted, 1, "2"},  {QAccessible::TextCaretMoved, 2, {}},
            {QAccessible::TextSelectionChanged, 0, "2"},  // select all: the caret stays
            {QAccessible::TextRemoved, 0, "12"},  {QAccessible::TextCaretMoved, 0, {}},
            {QAccessible::TextSelectionChanged, 0, "0"}, {QAccessible::TextUpdated, 0, "|5"},
        };
        EXPECT_EQ(seen.size(), expected.size());
        // Runs over the shorter of the two lists. The size check above does not stop the test, so
        // a missing or extra event still shows where the sequences part.
        for (std::size_t i = 0; i < std::min(seen.size(), expected.size()); ++i) {
            EXPECT_EQ(seen[i].type, expected[i].type) << i;
            EXPECT_EQ(seen[i].position, expected[i].position) << i;
            EXPECT_EQ(seen[i].text, expected[i].text) << i;
        }
    }
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(entry, nullptr);
    QAccessibleTextInterface* text = entry->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(entry->editableTextInterface(), nullptr);
    edit->setText("12.5");
    // Start 1 and length 2 cover "2.", which the interface reports as start 1 and end 3 with the
    // end exclusive. The caret stands at the end of the selection, at 3.
    edit->setSelection(1, 2);
    EXPECT_EQ(text->characterCount(), 4);
    EXPECT_EQ(text->cursorPosition(), 3);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(1, 3));
    EXPECT_EQ(text->text(1, 3), "2.");
    // The decimal point does not split the number: offset 1 lies in the word "12.5", so a screen
    // reader reads it as one.
    EXPECT_EQ(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), "12.5");
    // Offset 4 is the end of "12.5", so an insertion by assistive technology appends and must
    // reach the same text that the calculator reads.
    entry->editableTextInterface()->insertText(4, "0");
    EXPECT_EQ(Entry(), "12.50");
    EXPECT_TRUE(entry->state().editable);
}

// Reached by the keyboard, the entry is first told of as focused, then of
// the caret and the selection that the focus gave it: a screen reader told of
// the selection first reads the text twice (Orca does).
TEST_F(Window, EntryTellsAssistiveTechnologyOfItsFocusBeforeItsSelection) {
    if (std::getenv("DENTAKU_TEST_ACCESSIBLE") != nullptr) {
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, slack::kSessionBus))
            << "no AT-SPI bridge on the session bus";
    }
    // Unlike the test above, this one has nothing left to check without the events, so it is
    // skipped as a whole.
    if (!QAccessible::isActive()) GTEST_SKIP() << "no AT-SPI bridge: run under window.accessible-events";
    struct Told {
        QAccessible::Event type;
        int a, b;  // caret, or selection start and end
    };
    // Static for the same reason as the list in the test above: the handler cannot capture. Every
    // case clears it after the setup keys, whose events do not count.
    static std::vector<Told> told;
    struct Case {
        const char* name;
        const char* typed;  // into the entry, with the caret left at its end...
        int home;           // ...or moved this many characters back
        int key;            // that brings the focus back from "+"
        std::vector<Told> expected;
    };
    // A caret event is expected only where the caret really moves. With "8" it is already at 1,
    // the end, when the focus selects the text. With "123" and two steps back it stands at 1 and
    // goes to 3, so one caret event comes between focus and selection.
    const Case cases[] = {
        {"Shift+Tab, the caret at the end", "8", 0, Qt::Key_Backtab,
         {{QAccessible::Focus, 0, 0}, {QAccessible::TextSelectionChanged, 0, 1}}},
        {"Shift+Tab, the caret inside", "123", 2, Qt::Key_Backtab,
         {{QAccessible::Focus, 0, 0}, {QAccessible::TextCaretMoved, 3, 0}, {QAccessible::TextSelectionChanged, 0, 3}}},
        {"Tab round the window", "45", 0, Qt::Key_Tab,
         {{QAccessible::Focus, 0, 0}, {QAccessible::TextSelectionChanged, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.typed);
        form->Edit1->deselect();
        for (int i = 0; i < c.home; ++i) Key(Qt::Key_Left);
        // One Tab leaves the entry for "+", the starting point of every case. The handler is
        // installed after this, so losing the focus is not recorded.
        Key(Qt::Key_Tab);
        ASSERT_EQ(Focused(), ButtonFor('+'));
        told.clear();
        const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->object() != Form1->Edit1) return;
            switch (event->type()) {
            case QAccessible::Focus: told.push_back({event->type(), 0, 0}); break;
            case QAccessible::TextCaretMoved:
                told.push_back({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), 0});
                break;
            case QAccessible::TextSelectionChanged: {
                auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
                told.push_back({event->type(), e->selectionStart(), e->selectionEnd()});
                break;
            }
            default: break;
            }
        });
        // Shift+Tab is one step back from "+". Tab has to pass "=", "-", "*" and "/" first, and
        // that loop also ends if the focus is lost, so that the check below fails instead of the
        // test hanging.
        if (c.key == Qt::Key_Backtab) {
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            while (Focused() != form->Edit1 && Focused() != nullptr) Key(Qt::Key_Tab);
        }
        // The entry tells of its caret and selection from the event loop's
        // next turn: delivered here, with whatever else is queued.
        QCoreApplication::sendPostedEvents();
        QAccessible::installUpdateHandler(bridge);
        ASSERT_EQ(Focused(), form->Edit1);
        EXPECT_EQ(told.size(), c.expected.size());
        for (std::size_t i = 0; i < std::min(told.size(), c.expected.size()); ++i) {
            EXPECT_EQ(told[i].type, c.expected[i].type) << i;
            EXPECT_EQ(told[i].a, c.expected[i].a) << i;
            EXPECT_EQ(told[i].b, c.expected[i].b) << i;
        }
    }
}

// ---- The calculator through its buttons ------------------------------------

struct Action {
    // True for a button press, false for typed text. The loops that run these lists read text[0]
    // for a press, so its text must not be empty.
    bool press;
    std::string text;  // typed text, or the caption of the button pressed
};
// T makes an action that types and P one that presses, so a row such as T("2"), P('+'), T("3"),
// P('=') reads as the user's keystrokes.
Action T(std::string text) { return {false, std::move(text)}; }
Action P(char caption) { return {true, std::string(1, caption)}; }

struct Sequence {
    const char* name;
    std::vector<Action> actions;
    std::string entry;        // the entry at the end
    // The accumulator after the last action, compared bit by bit. After a successful "=" it is 0
    // again, and after a failed step it is what the step before left.
    double accumulator;
    double pendingOp;
    // In the order they appear. Their number is announced before the row runs, so a box too many
    // or too few fails the row.
    std::vector<std::string> boxes;  // the texts of the error boxes on the way
};

// The engine's text shown in the entry, without a box, when the divisor is exactly "0". Other
// spellings of zero, such as "0.0" or " 0", take the exception path and raise a box.
const std::string kDivMessage(dentaku::kDivisionByZeroText);

// Steps work from left to right: 2 + 3 * 4 gives 20. An operator uses whatever the entry holds, so
// "5 + +" adds 5 to 5: the accumulator is 10 and the entry still "5", and a following "=" gives
// 15. After 8 / 0 with "*" the message stands in the entry but the accumulator keeps 8, so 2 and
// "=" give 16.
const Sequence kSequences[] = {
    {"equals at start", {P('='), P('=')}, "", 0, 0, {}},
    {"left to right", {T("2"), P('+'), T("3"), P('*'), T("4"), P('=')}, "20", 0, 0, {}},
    {"subtract", {T("7"), P('-'), T("2"), P('=')}, "5", 0, 0, {}},
    {"subtract below zero", {T("2"), P('-'), T("7"), P('=')}, "-5", 0, 0, {}},
    {"one third", {T("1"), P('/'), T("3"), P('=')}, "0.333333333333333", 0, 0, {}},
    {"divide", {T("8"), P('/'), T("2"), P('=')}, "4", 0, 0, {}},
    {"plus twice", {T("5"), P('+'), P('+')}, "5", 10, 1, {}},
    {"plus twice then equals", {T("5"), P('+'), P('+'), P('=')}, "15", 0, 0, {}},
    {"plus then minus", {T("5"), P('+'), P('-')}, "5", 10, 2, {}},
    {"plus then minus then equals", {T("5"), P('+'), P('-'), P('=')}, "5", 0, 0, {}},
    {"result is the next operand", {T("2"), P('*'), T("3"), P('='), P('+'), T("4"), P('=')}, "10", 0, 0, {}},
    {"divide by the text 0", {T("8"), P('/'), T("0"), P('=')}, kDivMessage, 0, 0, {}},
    {"message read back", {T("8"), P('/'), T("0"), P('='), P('+')}, kDivMessage, 0, 0, {NotAFloat(kDivMessage)}},
    {"divide by 0 then times", {T("8"), P('/'), T("0"), P('*')}, kDivMessage, 8, 3, {}},
    {"divide by 0 then times 2", {T("8"), P('/'), T("0"), P('*'), T("2"), P('=')}, "16", 0, 0, {}},
    {"zero divide", {T("8"), P('/'), T("0.0"), P('=')}, "0.0", 8, 4,
     {ShownText(std::string(dentaku::kZeroDivideMessage))}},
    {"invalid operation", {T("0"), P('/'), T(" 0"), P('=')}, " 0", 0, 4,
     {ShownText(std::string(dentaku::kInvalidOpMessage))}},
    {"overflow at equals", {T("1e200"), P('*'), T("1e200"), P('=')}, "1e200", 1e200, 3,
     {ShownText(std::string(dentaku::kOverflowMessage))}},
    {"overflow at plus", {T("1e200"), P('*'), T("1e200"), P('+')}, "1e200", 1e200, 3,
     {ShownText(std::string(dentaku::kOverflowMessage))}},
    {"overflow reading", {T("1e309"), P('+')}, "1e309", 0, 0, {ShownText(std::string(dentaku::kOverflowMessage))}},
    {"underflow is no failure", {T("1e-200"), P('*'), T("1e-200"), P('=')}, "0", 0, 0, {}},
    {"negative zero", {T("-0"), P('*'), T("5"), P('=')}, "0", 0, 0, {}},
    {"empty entry", {T(""), P('+')}, "", 0, 0, {"'' は浮動小数点数ではありません."}},
    {"empty entry at equals", {T("3"), P('-'), T(""), P('=')}, "", 3, 2, {"'' は浮動小数点数ではありません."}},
};

TEST_F(Window, SequencesThroughTheButtons) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.name);
        // A new form for every row, so that neither the accumulator nor a pending operation of one
        // row leaks into the next. The old one goes first, and the button pointers are renewed
        // because they point into it.
        delete form;
        Form1 = form = new TForm1;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, slack::kWindowSystem));
        buttons = {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5};
        // Must come before the actions: a box is modal and opens inside the click, so the catcher
        // has to know of it before the click returns.
        boxes.Expect(static_cast<int>(s.boxes.size()));
        for (const Action& a : s.actions) {
            if (a.press) Click(a.text[0]);
            else Type(Utf8(a.text));
        }
        std::vector<std::string> shown;
        for (const BoxRecord& box : boxes.TakeBoxes()) shown.push_back(box.text.toStdString());
        EXPECT_EQ(shown, s.boxes);
        EXPECT_EQ(Entry(), s.entry);
        // Compared as bits because 0.0 == -0.0 is true for doubles. The "negative zero" row would
        // otherwise pass with a minus sign left in the state.
        EXPECT_EQ(Bits(A()), Bits(s.accumulator)) << A();
        EXPECT_EQ(Bits(Op()), Bits(s.pendingOp)) << Op();
    }
}

// ---- A replaced text is shown from its start ---------------------------------

// The left part of a control as it is drawn inside its frame (the frame's
// rounded corners show what is behind the control).
QImage LeftPart(QWidget* control, int width) {
    // Cuts the frame off on all sides, so the comparison sees text and background alone. RGB32
    // drops the alpha channel, which could differ without any visible difference.
    const int inset = 3;
    return control->grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(inset, inset, width - inset, control->height() - 2 * inset);
}

TEST_F(Window, AReplacedTextIsShownFromItsFirstCharacter) {
    const struct {
        const char* name;
        std::vector<Action> actions;
        std::string entry;
    } cases[] = {
        {"quotient wider than the box", {T("-1"), P('/'), T("3e19"), P('=')}, "-3.33333333333333E-20"},
        {"negative third", {T("-1"), P('/'), T("3"), P('=')}, "-0.333333333333333"},
        {"division message", {T("8"), P('/'), T("0"), P('=')}, kDivMessage},
    };
    TEdit* const edit = form->Edit1;
    // If the quotient fitted into the box, its start would be in view however the box were
    // scrolled, and the first case would prove nothing.
    EXPECT_GT(edit->fontMetrics().horizontalAdvance(Utf8(cases[0].entry)), edit->width())
        << "the first case must not fit, or it shows nothing";
    // All cases run on the same form. That works because each ends with "=", which leaves nothing
    // pending for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Action& a : c.actions) {
            if (a.press) Click(a.text[0]);
            else Type(Utf8(a.text));
        }
        ASSERT_EQ(Entry(), c.entry);
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_FALSE(edit->hasSelectedText());
        // Drawn as a box of the same kind holding only the first characters.
        std::remove_pointer_t<decltype(form->Edit1)> start;
        // The same font and size put the same characters on the same pixels, so the two pictures
        // can be compared exactly.
        start.setFont(edit->font());
        start.resize(edit->size());
        // Four characters, such as "-3.3", are enough to tell the start from any other part, and
        // the comparison is limited to their width because the rest of this box is empty.
        start.setText(edit->text().left(4));
        const int width = edit->fontMetrics().horizontalAdvance(start.text());
        EXPECT_EQ(LeftPart(edit, width), LeftPart(&start, width)) << "the start is in view";
    }
    // What the user types keeps the caret after it.
    const QString typed = "-123456789012345678901234567890";
    Type(typed);
    EXPECT_EQ(edit->cursorPosition(), typed.size());
    // With nothing pending, "+" just takes the number into the accumulator and does not write to
    // the entry, so the caret has no reason to move.
    Click('+');
    EXPECT_EQ(edit->cursorPosition(), typed.size()) << "a step that writes nothing leaves the caret";
}

// ---- The error box ---------------------------------------------------------

struct FailureCase {
    const char* name;
    std::vector<Action> before;  // leads up to the failing press
    std::string entry;           // the entry the failing press sees
    char failing;
    std::string text;
    std::string fixedEntry;      // a corrected entry...
    std::string result;          // ...and what "=" then shows
};

// Follows each failure to its recovery. "12a" fails at "+", so 12 is entered, "+" pressed again
// and "=" adds the entry to itself: 24. The others fail at "=" with the operation still pending: 8
// / 2 = 4, 0 / 4 = 0 and 1e300 * 2 = 2E300.
const FailureCase kFailures[] = {
    {"not a number", {}, "12a", '+', NotAFloat("12a"), "12", "24"},
    {"zero divide", {T("8"), P('/')}, "0.0", '=', ShownText(std::string(dentaku::kZeroDivideMessage)), "2", "4"},
    {"invalid operation", {T("0"), P('/')}, "00", '=', ShownText(std::string(dentaku::kInvalidOpMessage)), "4", "0"},
    {"overflow", {T("1e300"), P('*')}, "1e300", '=', ShownText(std::string(dentaku::kOverflowMessage)), "2", "2E300"},
};

TEST_F(Window, EachFailureShowsItsBoxAndKeepsEverything) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        for (const Action& a : c.before) {
            if (a.press) Click(a.text[0]);
            else Type(Utf8(a.text));
        }
        Type(Utf8(c.entry));
        // Taken after the leading steps and just before the failing press, so the comparison below
        // shows that this one press changed nothing.
        const double accumulator = A();
        const double pendingOp = Op();
        QPushButton* const pressed = ButtonFor(c.failing);
        boxes.Expect();
        Click(c.failing);
        const std::vector<BoxRecord> shown = boxes.TakeBoxes();
        ASSERT_EQ(shown.size(), 1U);
        const BoxRecord& box = shown[0];
        EXPECT_EQ(box.text.toStdString(), c.text);
        EXPECT_EQ(box.title, Application->Title());
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        ASSERT_EQ(box.buttons.size(), 1);
        // Some styles add a mnemonic to the caption, as in "&OK"; it is no part of the wording.
        EXPECT_EQ(QString(box.buttons[0]).remove('&'), "OK");
        EXPECT_TRUE(box.detailedText.isEmpty());
        EXPECT_EQ(box.modality, Qt::ApplicationModal);
        EXPECT_TRUE(box.isModalWindow);
        EXPECT_EQ(box.textFormat, Qt::RichText) << "so that the quoted entry has a face of its own";
        EXPECT_EQ(box.accessibleName, Application->Title()) << "assistive technology reads the caption";
        EXPECT_TRUE(box.textAccessible) << "assistive technology reads the message";
        // The window's face, one line for a short message and the icon at
        // every resolution's size.
        EXPECT_EQ(box.textFace, QFontInfo(form->font()).family());
        EXPECT_TRUE(box.textWithinBox);
        EXPECT_EQ(box.textLines, 1);
        EXPECT_EQ(box.iconSize, dentaku::form::MulDiv(32, ExpectedDpi(), 96));

        EXPECT_EQ(Entry(), c.entry);
        EXPECT_EQ(Bits(A()), Bits(accumulator));
        EXPECT_EQ(Bits(Op()), Bits(pendingOp));
        // The X server hands the activation back in its own time after the box closes. Reading the
        // focus before that would find none.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, slack::kWindowSystem)) << "the window never became active again";
        EXPECT_EQ(Focused(), pressed) << "the focus is back on the pressed button";

        // The user corrects the entry and the calculator goes on.
        if (c.failing == '=') {
            // At "=" the operation is still pending, so a corrected entry and the same button
            // finish it. An operator that failed has stored nothing and must be pressed again
            // before "=". Both ways end with "=", so the next failure starts from a clean state.
            Type(Utf8(c.fixedEntry));
            Click('=');
        } else {
            Type(Utf8(c.fixedEntry));
            Click(c.failing);
            Click('=');
        }
        EXPECT_EQ(Entry(), c.result);
    }
}

// An icon theme of the test's own, made the application's for the test's
// length: its error icon, when it has one, is scalable and split down the
// middle into red and blue, so that a picture drawn at the box's size has a
// sharp edge there and one scaled up from a smaller picture has none.
class IconTheme {
public:
    // Remembers the theme in force before changing anything. The temporary directory is declared
    // first among the members, so it already exists when the body writes into it.
    explicit IconTheme(bool withErrorIcon)
        : oldName_(QIcon::themeName()), oldPaths_(QIcon::themeSearchPaths()) {
        const QString theme = dir_.filePath(QStringLiteral("DentakuTest"));
        QDir().mkpath(theme + QStringLiteral("/scalable/status"));
        Write(theme + QStringLiteral("/index.theme"),
              "[Icon Theme]\nName=DentakuTest\nDirectories=scalable/status\n\n"
              "[scalable/status]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\nContext=Status\n");
        // Without the file the theme is still valid but has no error icon, which makes the box
        // fall back on the style's own.
        if (withErrorIcon)
            Write(theme + QStringLiteral("/scalable/status/dialog-error.svg"),
                  "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
                  "<rect width='24' height='48' fill='#FF0000'/><rect x='24' width='24' height='48' fill='#0000FF'/></svg>");
        // Qt looks for a directory of the theme's name under the search paths, so both settings
        // are needed to find dir_/DentakuTest and its index.theme.
        QIcon::setThemeSearchPaths({dir_.path()});
        QIcon::setThemeName(QStringLiteral("DentakuTest"));
    }
    ~IconTheme() {
        // Runs before the members are destroyed, so Qt stops looking in the temporary directory
        // before that directory is deleted.
        QIcon::setThemeSearchPaths(oldPaths_);
        QIcon::setThemeName(oldName_);
    }
    // A copy would put the old theme back on its destruction while the first object is still in
    // use.
    IconTheme(const IconTheme&) = delete;
    IconTheme& operator=(const IconTheme&) = delete;

    // Whether Qt draws SVG icons here (its SVG icon engine is a plugin of
    // its own package).
    static bool DrawsSvg() {
        // Tries it out instead of looking for the plugin: a small SVG is written and drawn, and a
        // null pixmap means that nothing here can render it.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("probe.svg"));
        Write(file, "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8'/></svg>");
        return !QIcon(file).pixmap(8).isNull();
    }

private:
    static void Write(const QString& path, const char* text) {
        QFile file(path);
        // ASSERT needs a function returning void, which is why writing has its own. It returns
        // from Write alone, so after a failure the constructor goes on, with the failure recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(text);
    }

    QTemporaryDir dir_;
    QString oldName_;
    QStringList oldPaths_;
};

TEST_F(Window, TheErrorIconIsTheThemesScalableOneAtTheScaledSize) {
    if (!IconTheme::DrawsSvg()) GTEST_SKIP() << "Qt's SVG icon engine is not installed (libqt6svg6)";
    const int size = dentaku::form::MulDiv(32, ExpectedDpi(), 96);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    struct Case {
        const char* name;
        bool themeHasErrorIcon;
    };
    for (const Case c : {Case{"the theme's scalable icon", true}, Case{"a theme without one", false}}) {
        SCOPED_TRACE(c.name);
        const IconTheme theme(c.themeHasErrorIcon);
        // "x" is no number, so any operator raises the error box whose icon is to be looked at.
        Type("x");
        boxes.Expect();
        Click('+');
        const std::vector<BoxRecord> shown = boxes.TakeBoxes();
        ASSERT_EQ(shown.size(), 1U);
        const QImage& icon = shown[0].iconImage;
        ASSERT_EQ(icon.size(), QSize(size, size)) << "the scaled size either way";
        // The sizes expected here are even, so the edge falls between two pixels: at 32 the last
        // red column is 15 and the first blue one 16. A picture scaled up from a smaller one would
        // have a mixed colour there.
        const int middle = size / 2;
        if (c.themeHasErrorIcon) {
            EXPECT_EQ(icon.pixel(middle - 1, middle), red) << "drawn at its size: the edge is sharp";
            EXPECT_EQ(icon.pixel(middle, middle), blue);
        } else {
            EXPECT_NE(icon.pixel(middle - 1, middle), red) << "the style's icon, as without a theme";
        }
        // Needed before the next round, which clicks and types into the window again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, slack::kWindowSystem)) << "the window never became active again";
    }
}

TEST_F(Window, TheApplicationTitleComesFromTheExecutable) {
    // The literal is the name of this test program, so renaming the executable means changing it
    // here too.
    EXPECT_EQ(Application->Title(), "window_test");
}

TEST_F(Window, KeyboardPressOfAFailingButtonKeepsItsFocus) {
    Type("x");
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), form->Button2);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), form->Button4);
    // Return and Space each press the button, and the entry still holds "x" after the first box,
    // so both fail. Key waits for the window to be active again before it sends the second.
    boxes.Expect(2);
    Key(Qt::Key_Return);
    Key(Qt::Key_Space);
    EXPECT_EQ(boxes.TakeBoxes().size(), 2U);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, slack::kWindowSystem)) << "the window never became active again";
    EXPECT_EQ(Focused(), form->Button4);
}

// ---- Bad input ---------------------------------------------------------------

TEST_F(Window, HostileTextIsQuotedAsItStands) {
    // Texts that would come out changed if the message were built or shown carelessly: format
    // specifiers, markup, invisible direction marks, a tab, full-width digits and a right-to-left
    // override. Both the box and the entry must give them back unaltered.
    for (const std::string text : {"%s%n", "<b>bold</b>", "\u200F12\u200E", "1\t2", "１２", "\u202Eabc"}) {
        SCOPED_TRACE(text);
        form->Edit1->setText(Utf8(text));
        boxes.Expect();
        Click('+');
        const auto shown = boxes.TakeBoxes();
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].text.toStdString(), NotAFloat(text));
        EXPECT_EQ(Entry(), text);
    }
}

// In the window's proportional face "１２" is drawn exactly as "12": the box
// draws the quoted entry in the family's fixed-pitch face, where each
// full-width digit is one em wide and each ASCII digit half of one.
TEST_F(Window, FullWidthDigitsInTheBoxAreWiderThanAsciiOnes) {
    int width[2] = {};
    // The trailing "a" makes both entries unreadable as numbers, so both are quoted in a box and
    // the two messages differ in the digits alone.
    const QString entries[2] = {QStringLiteral("12a"), QStringLiteral("１２a")};  // "12" is a number
    for (int i = 0; i < 2; ++i) {
        Type(entries[i]);
        boxes.Expect();
        Click('+');
        const auto shown = boxes.TakeBoxes();
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].text, Utf8(NotAFloat(entries[i].toStdString())));
        EXPECT_EQ(shown[0].textFace, QFontInfo(form->font()).family()) << "the message's words in the window's face";
        width[i] = shown[0].textWidth;
    }
    const int em = QFontInfo(form->font()).pixelSize();
    // Two full-width digits take 2 em and two ASCII digits 1 em, so the messages differ by 1 em;
    // one pixel is allowed for rounding. With a 12 pixel font the difference must be at least 11.
    EXPECT_GE(width[1] - width[0], em - 1) << "\"１２\" is drawn as wide as \"12\"";
}

TEST_F(Window, AMegabytePasteGivesAShortenedBoxFromWhichCtrlCCopiesTheWholeMessage) {
    std::string big(1 << 20, '0');
    // The digits run 1, 8, 5, 2, 9, 6, 3, 0, 7, 4 and repeat. Neighbours differ, so a text shifted
    // or cut in the wrong place does not match, as it would with equal digits.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('0' + (i * 7 + 1) % 10);
    QApplication::clipboard()->setText(Utf8(big));
    Type("");
    QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(form->Edit1->text().size(), static_cast<qsizetype>(big.size()));
    boxes.Expect();
    // Switched on just for this click and off again after it. The catcher presses Ctrl+C while the
    // box is open, as the copy cannot be made once the box has closed.
    boxes.CopyFromBoxes();
    Click('+');
    boxes.CopyFromBoxes(false);
    const auto shown = boxes.TakeBoxes();
    ASSERT_EQ(shown.size(), 1U);
    const std::string full = NotAFloat(big);
    const std::string visible = shown[0].text.toStdString();
    EXPECT_EQ(visible, dentaku::app::ElideMiddle(full));
    EXPECT_LT(visible.size(), 1100U);
    // The opening quote and the first 100 digits.
    EXPECT_EQ(visible.substr(0, 101), full.substr(0, 101)) << "the quote starts as typed";
    EXPECT_EQ(visible.substr(visible.size() - 60), full.substr(full.size() - 60)) << "the message ends as it does";
    EXPECT_NE(visible.find(" … "), std::string::npos);
    EXPECT_EQ(shown[0].buttons.size(), 1) << "OK only";
    EXPECT_TRUE(shown[0].detailedText.isEmpty());
    EXPECT_TRUE(shown[0].textWithinBox) << "the message's end is in the box";
    // The box shows a shortened text, so the copy has to come from the full message and not from
    // what is visible.
    EXPECT_EQ(shown[0].copied.toStdString(), full) << "Ctrl+C copies the whole message";
    EXPECT_EQ(Entry(), big) << "nothing lost";
    EXPECT_EQ(A(), 0.0);
}

// Address space for this process limited, as `ulimit -v` limits it, to what
// it uses now and `headroom` more; the old limit comes back at the end.
class ShortOfMemory {
public:
    explicit ShortOfMemory(std::size_t headroom) {
        getrlimit(RLIMIT_AS, &before_);
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        // The first field of statm is the size of the address space in pages, which is the
        // quantity RLIMIT_AS limits. It stays 0 if the file cannot be read.
        statm >> pages;
        rlimit limit = before_;
        // Lowers the soft limit and leaves the hard one, so the destructor can raise it again
        // without privileges.
        limit.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom;
        // With no page count the limit would be the headroom alone, far below what is already in
        // use, so it is not set and Applied() tells the test.
        applied_ = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~ShortOfMemory() { setrlimit(RLIMIT_AS, &before_); }
    bool Applied() const { return applied_; }

private:
    rlimit before_{};
    bool applied_ = false;
};

// The entry box as painted, the caret's place blanked: it blinks.
QImage EntryPicture(TEdit* edit) {
    QImage picture = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The painter is a temporary that ends with the statement, so the drawing is finished before
    // the image is returned. Two pixels on either side cover the caret's edges.
    QPainter(&picture).fillRect(edit->CursorRect().adjusted(-2, 0, 2, 0), Qt::magenta);
    return picture;
}

// Tells a painted box from a blank one by comparing with the top left pixel. An empty image has no
// pixel to differ and gives false.
bool HasMoreThanOneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

// An owner of the CLIPBOARD from tests/window/hostile_owner.cpp, and the
// window manager's ping of the form from the same tool.
QString HostileOwnerTool() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dentaku-hostile-owner");
}

class HostileOwner {
public:
    explicit HostileOwner(const char* mode) {
        owner_.start(HostileOwnerTool(), {QStringLiteral("own"), QString::fromLatin1(mode), QStringLiteral("clipboard")});
    }
    ~HostileOwner() {
        // Waits until the process has gone, so it no longer owns the clipboard when the next case
        // starts its own owner.
        owner_.terminate();
        owner_.waitForFinished();
    }
    bool Holding() {
        // Stops waiting at once if the tool ends early, and the last condition turns that into
        // false. Without it, a tool that is missing would be taken for one that is ready or use up
        // the whole timeout.
        return QTest::qWaitFor(
                   [&] { return owner_.readAll().contains("ready") || owner_.state() == QProcess::NotRunning; },
                   slack::kOtherProgram) &&
               owner_.state() != QProcess::NotRunning;
    }

private:
    QProcess owner_;
};

// Each case needs more than the headroom (the pasted text made UTF-8, twice
// it in one allocation; the parts an owner sends without end; the message
// quoting the entry), while the box needs far less. The calculation afterwards runs with memory still short where the
// entry's text is small: replacing a text larger than the headroom needs as
// much again for its undo.
TEST_F(Window, ShortOfMemoryTheBoxIsReadableTheEntryKeepsItsTextAndTheProgramGoesOn) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's operator new ends the process where memory runs out, never throws";
#endif
    // 16 MiB, and both large texts are about twice that, so one copy of either already exceeds it,
    // while the box must manage within it.
    constexpr std::size_t kHeadroom = 16 << 20;
    // The closing "x" makes the text unreadable as a number, so "+" must quote all of it in a
    // message, which cannot be built under the limit.
    const std::string big = std::string(2 * kHeadroom, '7') + "x";
    // Set before any limit applies, so that putting the text on the clipboard succeeds and the
    // paste is what runs short.
    QApplication::clipboard()->setText(QString(2 * kHeadroom, QChar('5')));
    struct Case {
        const char* name;
        std::string held;
        QWidget* focused;  // where the focus is before and after: it changes how the entry looks
        std::function<void()> act;
    } const cases[] = {
        {"a paste", "12", form->Edit1, [&] { QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier); }},
        {"a paste from another program", "12", form->Edit1,
         [&] {
             HostileOwner owner("flood");
             ASSERT_TRUE(owner.Holding());
             QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
             EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Edit1->PasteUnderWay(); }, slack::kTransfer))
                 << "the paste never ended";
         }},
        {"a step quoting the entry", big, ButtonFor('+'), [&] { Click('+'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also done before the limit: a held text of 32 MiB could not be put into the entry under
        // it.
        form->Edit1->SetUtf8Text(c.held);
        c.focused->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Taken with the focus already where the case will leave it, so the later comparison sees
        // no difference from the focus look.
        const QImage entryBefore = EntryPicture(form->Edit1);
        // A complete 12 + 3 = 15, as proof that the state is usable after the failure. It ends
        // with "=", so nothing is pending for the next case.
        const auto calculate = [&] {
            Type("12");
            Click('+');
            Type("3");
            Click('=');
            EXPECT_EQ(Entry(), "15");
        };
        boxes.Expect();
        boxes.LookAtBoxes();
        {
            // The limit ends with this block. The boxes are announced before it, so the catcher's
            // preparations do not draw on the headroom.
            const ShortOfMemory limit(kHeadroom);
            ASSERT_TRUE(limit.Applied());
            c.act();
            const std::vector<BoxRecord> shown = boxes.TakeBoxes();
            ASSERT_EQ(shown.size(), 1U);
            EXPECT_EQ(shown[0].text.toStdString(), "メモリが足りません.");
            EXPECT_TRUE(shown[0].closedByEnter);
            EXPECT_FALSE(shown[0].onScreen.isNull());
            EXPECT_TRUE(HasMoreThanOneColour(shown[0].painted));
            EXPECT_EQ(shown[0].onScreen, shown[0].painted) << "the screen shows the box as it paints itself";
            // Compared as UTF-8 text because the failing action must leave what was held: "12" for
            // the two pastes and the whole large text for the step.
            EXPECT_EQ(form->Edit1->Utf8Text(), c.held) << "nothing lost";
            EXPECT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, slack::kWindowSystem)) << "the window never became active again";
            QApplication::processEvents();
            EXPECT_EQ(EntryPicture(form->Edit1), entryBefore) << "the entry shows what it holds";
            if (c.held.size() < kHeadroom) calculate();
        }
        boxes.LookAtBoxes(false);
        // The large text is replaced only now, with the limit lifted; smaller ones were dealt with
        // inside the block.
        if (c.held.size() >= kHeadroom) calculate();
    }
}

// The Qt program that holds the CLIPBOARD in many targets at once.
QString QtSelectionOwner() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dentaku-selection-owner");
}

// Another X client holding a selection, as a paste from another program
// comes: xclip, which serves the file's bytes as they are in one target, or
// a Qt program (target "qt:" and its MIME formats, comma-separated).
class SelectionOwner {
public:
    SelectionOwner(const std::string& bytes, QClipboard::Mode mode, const char* target) : mode_(mode) {
        // Connected before the process starts, so the new owner's arrival cannot be missed. The
        // comparison counts changes of this selection and ignores the other one.
        QObject::connect(QApplication::clipboard(), &QClipboard::changed, &heard_,
                         [this](QClipboard::Mode changed) { ownersHeardOf_ += changed == mode_; });
        EXPECT_TRUE(file_.open()) << "no temporary file for the selection's bytes";
        file_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // The other process opens the file by name, so the bytes must have left this process's
        // buffer first.
        file_.flush();
        const QString named = QString::fromLatin1(target);
        // Drops the three characters "qt:" and splits the rest at the commas:
        // "qt:text/plain,text/plain;charset=utf-8" becomes two formats passed after the file name.
        if (named.startsWith(QLatin1String("qt:"))) {
            owner_.start(QtSelectionOwner(),
                         QStringList{file_.fileName()} + named.mid(3).split(QLatin1Char(',')), QIODevice::NotOpen);
            return;
        }
        // With -quiet xclip stays in the foreground. Otherwise it would go on in a background
        // process of its own, and ending owner_ would not end the owner of the selection.
        owner_.start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                      mode == QClipboard::Selection ? QStringLiteral("primary") : QStringLiteral("clipboard"),
                      QStringLiteral("-t"), named, QStringLiteral("-i"), file_.fileName()},
                     QIODevice::NotOpen);
    }
    // Until Qt has heard that the owner is gone it keeps the owner's list of
    // targets and asks the next owner in those; xclip answers any target with
    // its bytes, which Qt then converts by the wrong target's rules.
    ~SelectionOwner() {
        // Read before the process is ended, so the news of its end is counted as new even if it
        // arrives during the wait for the process.
        const int heardBefore = ownersHeardOf_;
        owner_.terminate();
        owner_.waitForFinished();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ownersHeardOf_ > heardBefore; }, slack::kOtherProgram))
            << "Qt never heard that the owner is gone";
    }
    // Once Qt has heard of this owner and reads text from it (all texts here
    // are non-empty).
    bool Holding() {
        // Three things must hold: Qt has heard of a change, the selection is no longer this
        // program's own, and text can be read from it. The last one alone could be met by the
        // previous contents.
        const auto holding = [&] {
            QClipboard* clipboard = QApplication::clipboard();
            const bool own = mode_ == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
            return ownersHeardOf_ > 0 && !own && !clipboard->text(mode_).isEmpty();
        };
        return QTest::qWaitFor([&] { return holding() || owner_.state() == QProcess::NotRunning; },
                               slack::kOtherProgram) &&
               owner_.state() != QProcess::NotRunning;
    }

private:
    QClipboard::Mode mode_;
    QObject heard_;  // the connection to Qt's news of owners ends with this
    int ownersHeardOf_ = 0;
    QTemporaryFile file_;
    QProcess owner_;
};

// A transfer of the program's own reader run to its end; Nothing where it
// does not start.
dentaku::controls::ReceivedSelection ReceiveSelection(dentaku::controls::Selection which) {
    // Declared before the transfer, so it is destroyed after it. The callback writes into it by
    // reference, and on a timeout the transfer goes first and cannot write into a dead object.
    std::optional<dentaku::controls::ReceivedSelection> received;
    const auto transfer = dentaku::platform::StartUtf8SelectionTransfer(
        {}, which, 0, [&](dentaku::controls::ReceivedSelection r) { received = std::move(r); });
    if (transfer == nullptr) return {};
    if (!QTest::qWaitFor([&] { return received.has_value(); }, slack::kTransfer)) {
        ADD_FAILURE() << "the transfer never ended";
        return {};
    }
    return *received;
}

TEST_F(Window, PasteFromAnotherProgramArrivesWholeAndAsQtReadsIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "no xclip";
    // Past what one X request carries, so that it comes in parts (INCR),
    // and past the 4 MiB blocks that parts of no announced size are kept in;
    // control characters but for line breaks, which end the text taken.
    const std::string piece = std::string("1234567.89e-3 \xC3\xA9\xE8\xA8\x88\xF0\x9F\x98\x80") + '\0' + '\t';
    std::string large;
    while (large.size() < 5'000'000) large += piece;
    struct Case {
        const char* name;
        QClipboard::Mode mode;
        const char* target;
        std::string bytes;
        std::string expected;
    };
    // In the ill-formed text E8 A8 is a character cut short and C0 AF can begin nothing, and each
    // of the four bytes becomes a U+FFFD of its own. STRING and TEXT turn the byte E9 into the two
    // bytes C3 A9.
    const Case cases[] = {
        {"UTF8_STRING in parts, its closing NUL dropped", QClipboard::Clipboard, "UTF8_STRING", large + '\0', large},
        {"ill-formed UTF-8 becomes U+FFFD", QClipboard::Clipboard, "UTF8_STRING", "12\xE8\xA8x\xC0\xAF",
         "12\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a leading U+FEFF is kept", QClipboard::Clipboard, "UTF8_STRING", "\xEF\xBB\xBF" "12", "\xEF\xBB\xBF" "12"},
        {"STRING is Latin-1", QClipboard::Clipboard, "STRING", "1\xE9", "1\xC3\xA9"},
        {"TEXT is Latin-1 too", QClipboard::Clipboard, "TEXT", std::string("1\xE9\0", 3), "1\xC3\xA9"},
        {"text/plain alone is UTF-8, its closing NUL dropped", QClipboard::Clipboard, "text/plain",
         std::string("\xE8\xA8\x88" "1\0", 5), "\xE8\xA8\x88" "1"},
        {"text/plain;charset=utf-8 alone, taken as it is", QClipboard::Clipboard, "text/plain;charset=utf-8",
         std::string("\xE8\xA8\x88" "1\0", 5), std::string("\xE8\xA8\x88" "1\0", 5)},
        {"the primary selection by the middle button", QClipboard::Selection, "UTF8_STRING", large, large},
        // UTF8_STRING among STRING, TEXT, text/plain and the rest, sent in
        // parts of Qt's own size.
        {"a Qt program's many targets", QClipboard::Clipboard, "qt:text/plain,text/plain;charset=utf-8", large,
         large},
    };
    TEdit* edit = form->Edit1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == QClipboard::Selection && !QApplication::clipboard()->supportsSelection()) continue;
        Type("");
        // Lives for one round. Its destructor waits until Qt knows the owner is gone, so the next
        // round begins without the old list of targets.
        SelectionOwner owner(c.bytes, c.mode, c.target);
        ASSERT_TRUE(owner.Holding());
        // Read while the owner still holds the selection, to be compared with what the entry's own
        // reader brings.
        const std::string asQtReadsIt = dentaku::controls::ToUtf8(QApplication::clipboard()->text(c.mode));
        const auto which = c.mode == QClipboard::Selection ? dentaku::controls::Selection::Primary
                                                           : dentaku::controls::Selection::Clipboard;
        // Makes sure the direct way works for this owner; if the paste had fallen back on Qt's
        // clipboard, the texts below might still agree and hide it.
        EXPECT_EQ(ReceiveSelection(which).end, dentaku::controls::ReceivedSelection::End::Text)
            << "read from the owner without Qt's clipboard";
        if (c.mode == QClipboard::Selection) QTest::mouseClick(edit, Qt::MiddleButton);
        else QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->PasteUnderWay(); }, slack::kTransfer)) << "the paste never ended";
        // A plain comparison instead of EXPECT_EQ, which would print both texts, up to 5 MB each,
        // on a failure.
        EXPECT_TRUE(edit->Utf8Text() == c.expected) << "the entry holds " << edit->Utf8Text().size() << " bytes";
        // The same text as Qt's clipboard gives, but for a leading U+FEFF,
        // which Qt takes for a byte-order mark and drops.
        constexpr std::string_view kFeff = "\xEF\xBB\xBF";
        // True just for the text that begins with U+FEFF where Qt has dropped it. The mark is then
        // put back in front of Qt's reading before the two are compared.
        const bool qtDropsFeff = c.expected.starts_with(kFeff) && !asQtReadsIt.starts_with(kFeff);
        EXPECT_TRUE(edit->Utf8Text() == (qtDropsFeff ? std::string(kFeff) + asQtReadsIt : asQtReadsIt))
            << "the same text as Qt's clipboard gives";
        // Both count UTF-16 units, so the emoji in the large text counts as two.
        EXPECT_EQ(edit->length(), edit->text().size());
    }
}

// A single-line box takes a text up to its first line break (CR LF, LF or
// CR), whichever way the text comes in.
TEST_F(Window, ATextComesInUpToItsFirstLineBreakWhicheverWayItComes) {
    TEdit* edit = form->Edit1;
    // The middle of the box, a point well inside it for the click and the drop.
    const QPoint inside(edit->width() / 2, edit->height() / 2);
    struct Way {
        const char* name;
        std::function<void(const QString&)> bring;
    };
    const Way ways[] = {
        {"Ctrl+V",
         [&](const QString& text) {
             QApplication::clipboard()->setText(text);
             QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
         }},
        {"the middle button",
         [&](const QString& text) {
             QApplication::clipboard()->setText(text, QClipboard::Selection);
             QTest::mouseClick(edit, Qt::MiddleButton, {}, inside);
         }},
        {"the context menu",
         [&](const QString& text) {
             QApplication::clipboard()->setText(text);
             const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
             // The action is found by its object name, since its text depends on the user's
             // language.
             menu->findChild<QAction*>(QStringLiteral("edit-paste"))->trigger();
         }},
        {"a drop",
         [&](const QString& text) {
             QMimeData data;
             data.setText(text);
             // The enter event goes first, as in a real drag, where a widget accepts the data
             // before a drop reaches it.
             QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(edit, &enter);
             QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(edit, &drop);
         }},
    };
    struct Text {
        const char* text;
        const char* taken;
    };
    // The first break ends the text whichever kind it is, so "12\n\r34" gives "12". A text that
    // begins with a break gives nothing, while a space is no break and is kept.
    const Text texts[] = {
        {"1280\n", "1280"}, {"12\r\n34", "12"}, {"12\r34", "12"},   {"12\n\r34", "12"},
        {"\n12", ""},       {"\r\n12", ""},    {"12 34", "12 34"},
    };
    for (const Way& way : ways) {
        if (std::string_view(way.name) == "the middle button" && !QApplication::clipboard()->supportsSelection())
            continue;
        for (const Text& t : texts) {
            SCOPED_TRACE(std::string(way.name) + ": " + t.text);
            edit->clear();
            way.bring(QString::fromLatin1(t.text));
            // Some ways finish at once and others in the event loop; waiting for all of them keeps
            // the loop the same for every way.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->PasteUnderWay(); })) << "the paste never ended";
            EXPECT_EQ(Entry(), t.taken);
        }
    }
}

// A line copied from a terminal comes with its line break; pasted, it is a
// number the next step reads.
TEST_F(Window, ALineFromAnotherProgramIsPastedWithoutItsLineBreak) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "no xclip";
    Type("");
    SelectionOwner owner("1280\n", QClipboard::Clipboard, "UTF8_STRING");
    ASSERT_TRUE(owner.Holding());
    QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Edit1->PasteUnderWay(); })) << "the paste never ended";
    EXPECT_EQ(Entry(), "1280");
    // Proves that the pasted text is readable as a number: 1280 + 3 = 1283. A line break kept in
    // the entry could go unseen in the box.
    Click('+');
    Type("3");
    Click('=');
    EXPECT_EQ(Entry(), "1283");
}

// Reads one line such as "VmRSS:   1234 kB" and returns 1234: the name is cut off, the blanks
// trimmed and the first word taken. Gives -1 if the file cannot be opened or has no such field.
// The name must include its colon, or the number would not be the first word.
long StatusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ')[0].toLong();
    return -1;
}

// The peak of resident memory starts again from what is resident now.
void ResetPeakMemory() {
    // Writing 5 resets the VmHWM field that the test reads afterwards. Without it, the peak of an
    // earlier case, such as the flood's, would count against the next one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Pings the form for half a second, the X server crowded first where asked;
// "answered A of S, slowest T ms".
class Ping {
public:
    Ping(const QWidget& form, bool crowd) {
        // The tool finds the form by its X window number and runs for 500 ms as a process of its
        // own, so its pings go on while this program is busy.
        QStringList arguments = {QStringLiteral("ping"), QString::number(form.winId()), QStringLiteral("500")};
        if (crowd) arguments << QStringLiteral("crowd");
        ping_.start(HostileOwnerTool(), arguments);
    }
    ~Ping() { ping_.waitForFinished(); }
    bool Running() const { return ping_.state() != QProcess::NotRunning; }
    // Once the X server takes no more clients.
    bool Crowded() {
        // Returns false if the tool ends without a line or says something else. The first line is
        // consumed here, so ExpectAnswered finds just the result.
        return QTest::qWaitFor([&] { return ping_.canReadLine() || !Running(); }, 20000) &&
               ping_.readLine().startsWith("crowded ");
    }
    // Every ping answered, none held up as a window waiting on the owner
    // would hold it (for a stall limit of a second or more); a busy machine
    // delays an answer by tens of milliseconds.
    static constexpr double kHeldUpMs = 500;
    void ExpectAnswered() {
        ping_.waitForFinished();
        const QString pings = QString::fromLatin1(ping_.readAll()).trimmed();
        // Without its comma the result splits into seven words, "answered A of S slowest T ms":
        // word 1 is the number answered, word 3 the number sent and word 5 the slowest in
        // milliseconds. The count is checked before any of them is read.
        const QStringList words = QString(pings).remove(QLatin1Char(',')).split(QLatin1Char(' '));
        ASSERT_EQ(words.size(), 7) << pings.toStdString();
        EXPECT_EQ(words[1], words[3]) << "every ping answered: " << pings.toStdString();
        EXPECT_LT(words[5].toDouble(), kHeldUpMs) << pings.toStdString();
    }

private:
    QProcess ping_;
};

// The entry boxes' reader with other limits, for as long as it lives.
class ReaderWithLimits {
public:
    // The reader is installed by address, so this object must stay where it is and outlive any
    // paste that uses it.
    explicit ReaderWithLimits(dentaku::platform::TransferLimits limits) : reader_(limits) {
        dentaku::controls::InstallSelectionReader(&reader_);
    }
    // The program's reader is put back in the body, before reader_ is destroyed, so the installed
    // pointer does not dangle.
    ~ReaderWithLimits() { dentaku::controls::InstallSelectionReader(&dentaku::platform::PlatformSelectionReader()); }

private:
    dentaku::platform::XSelectionReader reader_;
};

TEST_F(Window, AHostileOwnerNeitherHoldsTheWindowNorItsMemory) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    // The program's own limits where a case needs them (the flood reaches
    // its 1 GiB first; a slow owner is waited for; a drip ends at 2 s), so
    // that they are proved as they stand; else short ones, in seconds.
    const auto* programs = dynamic_cast<const dentaku::platform::XSelectionReader*>(
        &dentaku::platform::PlatformSelectionReader());
    // Null if the platform's reader is of another type, in which case the limits could not be read
    // and the cases would mean nothing.
    ASSERT_NE(programs, nullptr);
    EXPECT_EQ(programs->Limits().stall, dentaku::platform::kStallLimit);
    EXPECT_EQ(programs->Limits().total, dentaku::platform::kTransferLimit);
    // Left empty on purpose: a case without limits installs no other reader and so runs with the
    // program's own.
    const std::optional<dentaku::platform::TransferLimits> kProgramsLimits;
    // One second without progress and three seconds in all. "drip" must then end after 0.9 to 2.5
    // s by the first limit, and "endless", which keeps sending, after 2.8 to 5 s by the second.
    const std::optional<dentaku::platform::TransferLimits> kShort = dentaku::platform::TransferLimits{
        milliseconds(1000), milliseconds(3000)};
    struct Case {
        const char* mode;
        std::optional<dentaku::platform::TransferLimits> limits;
        // The owner's text is "42" where it arrives: between "7" and "8" it gives "7428". An
        // abandoned transfer leaves "78", with no part of it inserted.
        std::string expected;  // the entry after the paste into "78" with the caret after "7"
        bool outOfMemory;
        // Until the transfer ends; its timers are Qt's coarse ones, which may
        // fire 5 % early.
        double minSeconds, maxSeconds;
        // In MiB. The flood is allowed its 1 GiB and 160 MiB more; the short cases get 16, so an
        // announced size that is not true must not be reserved up front.
        long maxPeakMib;  // above what was resident at the paste
    };
    const Case cases[] = {
        {"lying-size", kShort, "7428", false, 0, 1, 16},
        {"slow", kProgramsLimits, "7428", false, 1.5, 4, 16},
        {"endless", kShort, "78", false, 2.8, 5, 96},
        {"flood", kProgramsLimits, "78", true, 0, 30, 1024 + 160},
        {"drip", kProgramsLimits, "78", false, 1.8, 3, 16},
        {"drip", kShort, "78", false, 0.9, 2.5, 16},
        {"no-handshake", kShort, "78", false, 0, 1, 16},
        {"format-32", kShort, "78", false, 0, 1, 16},
        {"targets-string", kShort, "78", false, 0, 1, 16},
        {"no-targets", kShort, "78", false, 0, 1, 16},
    };
    TEdit* edit = form->Edit1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.limits ? ", short limits" : ", the program's limits"));
        // Declared before the owner, so it is destroyed after it, at the end of the round. The
        // next round then starts from the program's reader again.
        std::optional<ReaderWithLimits> reader;
        if (c.limits) reader.emplace(*c.limits);
        HostileOwner owner(c.mode);
        ASSERT_TRUE(owner.Holding());
        edit->SetUtf8Text("78");
        edit->setFocus(Qt::MouseFocusReason);
        edit->setCursorPosition(1);
        if (c.outOfMemory) boxes.Expect();
        ResetPeakMemory();
        // Resident memory just before the key. The peak is measured against it, so what the test
        // program already uses is not counted.
        const long before = StatusKib("VmRSS:");
        const auto start = Clock::now();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // The key press has returned and the transfer is still running: the window did not wait
        // inside the key handler.
        EXPECT_TRUE(edit->PasteUnderWay()) << "the paste waits for no owner";
        Ping ping(*form, false);
        double seconds = 0;
        // Keeps the event loop turning until both the pings and the paste are over. The time is
        // taken only while the paste runs, so it stops at the paste's end; one that ends within
        // the first turn counts as 0 seconds.
        while (ping.Running() || edit->PasteUnderWay()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (edit->PasteUnderWay()) seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Above the longest time any case allows, 30 s for the flood, so it fires for a
            // transfer that hangs and not for a slow one.
            ASSERT_LT(seconds, 40) << "the transfer is never abandoned";
        }
        ping.ExpectAnswered();
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
#ifndef __SANITIZE_ADDRESS__  // its allocator holds freed memory back for a while
        // Both figures are in KiB, hence the division to compare them with MiB.
        EXPECT_LE((StatusKib("VmHWM:") - before) / 1024, c.maxPeakMib);
#endif
        EXPECT_EQ(edit->Utf8Text(), c.expected);
        if (c.outOfMemory) {
            const std::vector<BoxRecord> shown = boxes.TakeBoxes();
            ASSERT_EQ(shown.size(), 1U);
            EXPECT_EQ(shown[0].text.toStdString(), "メモリが足りません.");
        }
    }
}

// With the X server at its limit of clients the paste has no connection of
// its own to read on: it ends with nothing, the window answering all along,
// rather than in Qt's clipboard, which would wait for the owner.
TEST_F(Window, AHostileOwnerWithTheXServerAtItsClientLimitGetsNoWait) {
    TEdit* edit = form->Edit1;
    for (const char* mode : {"endless", "drip"}) {
        SCOPED_TRACE(mode);
        // Started before the server is crowded, because the owner needs a connection of its own
        // and would no longer get one.
        HostileOwner owner(mode);
        ASSERT_TRUE(owner.Holding());
        edit->SetUtf8Text("78");
        edit->setFocus(Qt::MouseFocusReason);
        edit->setCursorPosition(1);
        Ping ping(*form, true);
        // The key must not be pressed before the server is full, or the paste would still get its
        // connection and the case would test nothing new.
        ASSERT_TRUE(ping.Crowded());
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->PasteUnderWay() && !ping.Running(); }));
        ping.ExpectAnswered();
        EXPECT_EQ(edit->Utf8Text(), "78");
    }
}

// ---- The failure path itself -------------------------------------------------

TEST_F(Window, GuardHandsEveryExceptionToTheErrorReport) {
    // An abort is the quiet way out of an action. No box is announced here, and the empty list
    // shows that none was raised.
    Dispatch(form, [] { throw dentaku::EAbort("dropped"); });
    EXPECT_TRUE(boxes.TakeBoxes().empty()) << "EAbort shows no box";

    boxes.Expect(3);
    Dispatch(form, [] { throw std::runtime_error("boom"); });
    Dispatch(form, [] { throw std::bad_alloc(); });
    Dispatch(form, [] { throw EResNotFound("TForm9 リソースが見つかりません"); });
    const auto shown = boxes.TakeBoxes();
    ASSERT_EQ(shown.size(), 3U);
    // The closing point is added by the report. bad_alloc gets a message of its own and not its
    // what() text, and a resource error passes its text on like any other.
    EXPECT_EQ(shown[0].text, "boom.");
    EXPECT_EQ(shown[1].text.toStdString(), "メモリが足りません.");
    EXPECT_EQ(shown[2].text.toStdString(), "TForm9 リソースが見つかりません.");
}

TEST_F(Window, MouseCaptureIsReleasedBeforeTheBox) {
    // Stands for a failure in the middle of a press, when the button has the mouse. A box opened
    // in that state would not get the clicks meant for its OK button.
    form->Button3->grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), form->Button3);
    boxes.Expect();
    Dispatch(form, [] { throw dentaku::EConvertError("x"); });
    EXPECT_EQ(boxes.TakeBoxes().size(), 1U);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// ---- The decimal separator -----------------------------------------------------

TEST_F(Window, SeparatorIsReReadOnLocaleChange) {
    const auto dir = dentaku::test::TestLocales();
    if (!dir) GTEST_SKIP() << dentaku::test::kNoTestLocales;
    ::setenv("LOCPATH", dir->c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The environment has already changed, yet the old separator holds: it is read again on the
    // event and not at every step, so a calculation does not change its rules half way.
    EXPECT_EQ(Application->DecimalSeparator(), '.') << "not before the change is announced";
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers at once, so the new separator can be checked on the next line without
    // turning the event loop.
    QApplication::sendEvent(qApp, &change);
    EXPECT_EQ(Application->DecimalSeparator(), ',');
    Type("1,5");
    Click('+');
    Type("0,25");
    Click('=');
    // The comma is used both ways: 1,5 and 0,25 are read with it and 1,75 is written with it.
    EXPECT_EQ(Entry(), "1,75");

    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    // The environment alone is not enough. Without this second announcement the comma would stay
    // in force for the tests that follow in the same process.
    QEvent back(QEvent::LocaleChange);
    QApplication::sendEvent(qApp, &back);
    EXPECT_EQ(Application->DecimalSeparator(), '.');
}

TEST_F(Window, ASeparatorTheEntryCannotHoldGivesThePoint) {
    const auto dir = dentaku::test::TestLocales();
    if (!dir) GTEST_SKIP() << dentaku::test::kNoTestLocales;
    // Does the restoring in a destructor, so it happens on every way out of the test. It is
    // declared before the environment is changed.
    struct Restore {
        ~Restore() {
            ::unsetenv("LC_ALL");
            ::unsetenv("LOCPATH");
            QEvent back(QEvent::LocaleChange);
            QApplication::sendEvent(qApp, &back);
        }
    } restore;
    ::setenv("LOCPATH", dir->c_str(), 1);
    ::setenv("LC_ALL", dentaku::test::kMiddleDotLocale, 1);
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(qApp, &change);
    // This locale's separator is one byte outside ASCII, so it cannot stand in the entry's text as
    // it is, and the point takes its place for reading and writing.
    EXPECT_EQ(Application->DecimalSeparator(), '.');
    Type("1");
    Click('/');
    Type("8");
    Click('=');
    // 1 / 8 checks the point in a written result; 0.5 + 0.25 below checks it in typed numbers.
    EXPECT_EQ(Entry(), "0.125") << "no raw ISO-8859-1 byte in the entry";
    Type("0.5");
    Click('+');
    Type("0.25");
    Click('=');
    EXPECT_EQ(Entry(), "0.75") << "a fraction can be typed";
}

// ---- Model-based: the window against the engine ----------------------------------

TEST_F(Window, RandomActionsAgreeWithTheEngine) {
    // DENTAKU_TEST_SEED repeats a run that failed.
    const char* given = std::getenv("DENTAKU_TEST_SEED");
    // Taken from the variable if it is set, else from the system's random source. The trace below
    // prints it with any failure, so that the run can be repeated.
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A mixture chosen by kind: plain numbers, several spellings of zero, values that overflow or
    // underflow in a product, text that is no number, and the engine's own division message as
    // input.
    const std::vector<std::string> texts = {
        "0", "1", "2", "7", "12", "-3", "0.5", "1e200", "1e-200", "1e308", "1e309", "0.0", " 0", "00",
        "-0", ".", "", "abc", "1,5", "3.25", "9999999999999999", "0.1", "2e-310", kDivMessage, "%s", " 12 "};
    const char captions[] = {'+', '=', '-', '*', '/'};
    // The model is the engine's state together with modelEntry. Both are advanced by calling Step
    // directly, so the window is checked against the engine it is built on and not against a
    // second calculator.
    dentaku::CalculatorState model;
    std::string modelEntry;
    // An index from 0 to n - 1 inclusive. n must be at least 1, as n - 1 would wrap round for 0.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

    for (int step = 0; step < 400; ++step) {
        // Of ten values 0 to 2 replace the entry, 3 appends a character and 4 to 9 press a button,
        // so 30, 10 and 60 percent of the steps.
        const std::size_t kind = pick(10);
        std::string label;
        std::optional<dentaku::Button> press;
        if (kind < 3) {
            modelEntry = texts[pick(texts.size())];
            label = "type '" + modelEntry + "'";
            Type(Utf8(modelEntry));
        } else if (kind < 4) {
            // append a character to what is there
            const std::string extra = std::string(1, "0123456789.e-"[pick(13)]);
            // A mouse focus and an explicit move to the end make the character append. A keyboard
            // focus would select the text, and the character would replace it.
            form->Edit1->setFocus(Qt::MouseFocusReason);
            form->Edit1->end(false);
            QTest::keyClicks(form->Edit1, Utf8(extra));
            modelEntry += extra;
            label = "append '" + extra + "'";
        } else {
            const char caption = captions[pick(5)];
            QPushButton* button = ButtonFor(caption);
            // The engine numbers its buttons as the pending operation is numbered in the tables
            // above, with "=" as 0.
            press = static_cast<dentaku::Button>(caption == '+' ? 1 : caption == '-' ? 2 : caption == '*' ? 3
                                                 : caption == '/' ? 4 : 0);
            const std::size_t how = pick(3);
            label = std::string(how == 0 ? "click " : how == 1 ? "Return on " : "Space on ") + caption;
            std::optional<std::string> expectedBox;
            try {
                // If Step throws, neither the state nor the entry of the model has been assigned,
                // so both stay as they were. The window must do the same, and the checks at the
                // end of the loop compare them.
                const dentaku::StepResult r = dentaku::Step(model, modelEntry, *press, '.');
                model = r.state;
                // A step may have nothing to write; the entry then keeps its text, as after a
                // first "+".
                if (r.entryText) modelEntry = *r.entryText;
            } catch (const dentaku::Exception& e) {
                expectedBox = ShownText(e.Message());
            }
            // The model runs first because the box, if there is one, has to be announced before
            // the press that opens it.
            if (expectedBox) boxes.Expect();
            if (how == 0) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                button->setFocus(Qt::TabFocusReason);
                Key(how == 1 ? Qt::Key_Return : Qt::Key_Space);
            }
            const auto shown = boxes.TakeBoxes();
            // ASSERT and not EXPECT: once window and model differ, every later step would start
            // from different states and report mere consequences.
            ASSERT_EQ(shown.size(), expectedBox ? 1U : 0U) << "step " << step << ": " << label;
            if (expectedBox) {
                ASSERT_EQ(shown[0].text.toStdString(), *expectedBox) << "step " << step;
            }
        }
        // Checked after typing as well as after presses, so a difference is caught at the step
        // that made it. The label says what that step was.
        ASSERT_EQ(Entry(), modelEntry) << "step " << step << ": " << label;
        ASSERT_EQ(Bits(A()), Bits(model.Accumulator)) << "step " << step << ": " << label;
        ASSERT_EQ(Bits(Op()), Bits(model.PendingOp)) << "step " << step << ": " << label;
    }
}

} // namespace
