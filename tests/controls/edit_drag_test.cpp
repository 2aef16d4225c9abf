// The entry box and drag and drop: text dropped
// from elsewhere, the caret shown where it would go, and the selection
// dragged out of the box or moved within it. The drags are synthesized
// events; the box's own drag hands its data to the test instead of to a
// platform drag.
#include "TEdit.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Replaces the platform drag with a callback, so a test can inspect the drag's data or drop it
// back on the box before ExecDrag returns.
class DraggingEdit : public TEdit {
public:
    // What the user does with a drag of the selection, once it has started.
    std::function<void(QDrag&)> whileDragging;
    // Counts over the whole test, not per drag; a test with several drags compares against an
    // earlier reading.
    int drags = 0;

protected:
    void ExecDrag(QDrag& drag) override {
        ++drags;
        if (whileDragging) whileDragging(drag);
    }
};

class EntryDragAndDrop : public ::testing::Test {
protected:
    void SetUp() override {
        edit = std::make_unique<DraggingEdit>();
        edit->resize(300, 26);
        edit->show();
        // A fatal failure here keeps the test body from running on a box that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    }

    // The point between the characters before and at `position`.
    QPoint Between(qsizetype position) const {
        // A position at the end has no character of its own, so the right edge of the last one is
        // used: in "12345", position 5 gives the right edge of character 4. In an empty box this
        // asks for character -1.
        const qreal x = position < edit->length() ? edit->CharacterRect(position).left()
                                                  : edit->CharacterRect(position - 1).right();
        return QPoint(qRound(x), edit->height() / 2);
    }
    QPoint OnCharacter(qsizetype position) const {
        return QPoint(qRound(edit->CharacterRect(position).center().x()), edit->height() / 2);
    }

    // A drag entering the box at `at`, and dropped there; whether the box
    // took it.
    bool DragOver(const QMimeData& data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        // sendEvent delivers before it returns, so the accepted flag can be read at once. The
        // event only points to the data, which must outlive the call.
        QApplication::sendEvent(edit.get(), &enter);
        return enter.isAccepted();
    }
    bool Drop(const QMimeData& data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A refused enter ends the drag here, so the box gets no drop event; a test that wants one
        // regardless must send it itself.
        if (!DragOver(data, at, modifiers)) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(edit.get(), &drop);
        return drop.isAccepted();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // Qt reports no causing button for a move; the buttons held down go in the separate
        // buttons argument.
        QMouseEvent event(type, at, edit->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(edit.get(), &event);
    }
    // Presses on the character at `from` and moves the mouse far enough to
    // start a drag.
    void DragFrom(qsizetype from) {
        const QPoint start = OnCharacter(from);
        Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Two pixels beyond the start distance, so the move counts as a drag and not as a shaky
        // click. The callers read the drag's outcome as soon as DragFrom returns.
        Mouse(QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, start, Qt::NoButton);
    }
    // A format without alpha, so that pictures compare by colour alone.
    QImage Picture() const { return edit->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<DraggingEdit> edit;
};

// The caller owns the result.
QMimeData* Text(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

// The smallest rectangle holding every pixel in which two pictures differ.
QRect Difference(const QImage& a, const QImage& b) {
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel; equal pictures
    // therefore return an empty rectangle. Both pictures must have the same size.
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    return changed;
}

TEST_F(EntryDragAndDrop, TextFromElsewhereGoesInWholeAtTheDropPosition) {
    // 1,048,576 digits, well beyond QLineEdit's default limit of 32,767.
    const QString big(1 << 20, QChar('9'));
    struct Case {
        QString held;
        qsizetype selectedFrom, selectedTo;
        qsizetype dropAt;
        QString dropped;
        QString result;
    } const cases[] = {
        {"12345", 0, 0, 2, "abc", "12abc345"},
        {"12345", 0, 0, 5, "6", "123456"},
        {"", 0, 0, 0, big, big},                     // no length limit, as a paste
        {"12345", 1, 3, 4, "x", "1234x5"},           // the selection is not replaced
        {"12345", 0, 0, 1, "\u8a08\u7b97", "1\u8a08\u7b972345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.left(20).toStdString());
        edit->setText(c.held);
        // setSelection wants a start and a length, while the table holds both ends: 1 and 3 become
        // start 1, length 2, selecting "23".
        edit->setSelection(static_cast<int>(c.selectedFrom), static_cast<int>(c.selectedTo - c.selectedFrom));
        const std::unique_ptr<QMimeData> data(Text(c.dropped));
        EXPECT_TRUE(Drop(*data, Between(c.dropAt)));
        EXPECT_EQ(edit->text(), c.result);
        // The drop position plus the dropped length: "abc" dropped at 2 leaves the caret at 5.
        EXPECT_EQ(edit->cursorPosition(), c.dropAt + c.dropped.size()) << "the caret after the dropped text";
        EXPECT_FALSE(edit->hasSelectedText());
        edit->undo();
        EXPECT_EQ(edit->text(), c.held) << "one step undoes the drop";
    }
    // Text coming from outside must not set off the box's own drag.
    EXPECT_EQ(edit->drags, 0);
}

TEST_F(EntryDragAndDrop, OnlyTextIsTaken) {
    edit->setText("12");
    QMimeData files;
    files.setUrls({QUrl("file:///tmp/x")});
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    for (const QMimeData* data : {&files, &picture}) {
        EXPECT_FALSE(DragOver(*data, Between(1)));
        // Sent directly, since Drop would stop at the refused enter and never test the drop
        // itself.
        QDropEvent drop(Between(1), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit.get(), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_EQ(edit->text(), "12");
}

TEST_F(EntryDragAndDrop, TheCaretShowsWhereTheTextWouldGoWhileDragging) {
    edit->setText("123456");
    edit->clearFocus();  // a drag from another program finds the box without the focus
    // Taken without the focus, so the box's ordinary caret is not in the picture and the
    // differences found later come from the drop caret alone.
    const QImage before = Picture();
    const std::unique_ptr<QMimeData> data(Text("7"));
    // Entering at 2, then moving on to 5.
    for (const qsizetype position : {qsizetype{2}, qsizetype{5}}) {
        SCOPED_TRACE(position);
        if (position == 2) {
            EXPECT_TRUE(DragOver(*data, Between(position)));
        } else {
            QDragMoveEvent move(Between(position), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit.get(), &move);
            EXPECT_TRUE(move.isAccepted());
        }
        // Both positions are compared with the picture from before the drag. Had the caret at 2
        // not been erased on the way to 5, the rectangle would span both and fail the width check.
        const QRect caret = Difference(before, Picture());
        ASSERT_FALSE(caret.isEmpty()) << "a caret is drawn";
        EXPECT_LE(std::abs(caret.center().x() - Between(position).x()), 2) << "at the drop position";
        EXPECT_LE(caret.width(), 3);
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(edit.get(), &leave);
    EXPECT_EQ(Picture(), before) << "gone when the drag leaves";
    EXPECT_EQ(edit->text(), "123456");
    // setText leaves the caret at 0 here, and the drag must not change that.
    EXPECT_EQ(edit->cursorPosition(), 0) << "the caret itself never moved";
}

TEST_F(EntryDragAndDrop, TheSelectionIsCopiedOutAndMovedWithin) {
    struct Case {
        const char* name;
        std::optional<qsizetype> dropAt;  // none: dropped in another program
        Qt::KeyboardModifiers modifiers;
        QString result;
        // Both ends are positions in the resulting text. Dropping at 6 is counted in the old text:
        // taking "34" out from before it shifts the insertion to 4, so the moved text ends up
        // selected from 4 to 6. With Ctrl nothing is taken out, so the copy sits at 6 to 8.
        qsizetype selectedFrom, selectedTo;
    } const cases[] = {
        {"dropped elsewhere: copied", std::nullopt, Qt::NoModifier, "123456", 2, 4},
        {"moved to the end", 6, Qt::NoModifier, "125634", 4, 6},
        {"moved to the start", 0, Qt::NoModifier, "341256", 0, 2},
        {"dropped onto itself", 3, Qt::NoModifier, "123456", 2, 4},
        {"dropped at its own end", 4, Qt::NoModifier, "123456", 2, 4},
        {"copied within with Ctrl", 6, Qt::ControlModifier, "12345634", 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText("123456");
        edit->setSelection(2, 2);
        QString dragged;
        // Set anew for each case, because it refers to that round's c and dragged, which are gone
        // once the round ends.
        edit->whileDragging = [&](QDrag& drag) {
            dragged = drag.mimeData()->text();
            if (c.dropAt) {
                // The drag's own data comes back to the box while its drag is still running, as it
                // does when the user moves the selection within it.
                EXPECT_TRUE(Drop(*drag.mimeData(), Between(*c.dropAt), c.modifiers));
            }
        };
        const int dragsBefore = edit->drags;
        // Character 2 is the first of the selected "34", so the press lands on the selection and
        // can drag it.
        DragFrom(2);
        EXPECT_EQ(edit->drags, dragsBefore + 1);
        EXPECT_EQ(dragged, "34");
        EXPECT_EQ(edit->text(), c.result);
        EXPECT_EQ(edit->selectionStart(), c.selectedFrom);
        EXPECT_EQ(edit->selectionLength(), c.selectedTo - c.selectedFrom);
    }
}

// Once the text is replaced, the dragged "34" is no longer there to be moved. The drop must only
// insert, at 6, and take nothing out of "abcdef".
TEST_F(EntryDragAndDrop, TheBoxsOwnDataDroppedAfterItsTextChangedIsCopied) {
    edit->setText("123456");
    edit->setSelection(2, 2);
    edit->whileDragging = [&](QDrag& drag) {
        edit->setText("abcdef");  // the program wrote a result meanwhile
        EXPECT_TRUE(Drop(*drag.mimeData(), Between(6)));
    };
    DragFrom(2);
    EXPECT_EQ(edit->text(), "abcdef34");
}

TEST_F(EntryDragAndDrop, APressOnTheSelectionWithoutDraggingPlacesTheCaret) {
    edit->setText("123456");
    edit->setSelection(1, 4);
    // Inside the selection, which runs from 1 to 5. Such a press may be the start of a drag, so
    // the outcome is checked only after the release.
    const QPoint at = Between(3);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(edit->drags, 0);
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 3);
    // Away from the selection a press still starts a new one.
    edit->setSelection(0, 2);
    // Position 3 lies outside the selection of 0 to 2, so the move to 5 selects characters 3 and
    // 4, "45", instead of dragging.
    Mouse(QEvent::MouseButtonPress, Between(3), Qt::LeftButton);
    Mouse(QEvent::MouseMove, Between(5), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Between(5), Qt::NoButton);
    EXPECT_EQ(edit->drags, 0);
    EXPECT_EQ(edit->selectedText(), "45");
}

} // namespace
