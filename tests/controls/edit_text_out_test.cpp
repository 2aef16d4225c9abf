// What leaves the entry box through Qt keeps every character: its text,
// what is copied, cut, dragged or offered as the primary selection, what
// assistive technology and the input method read. U+FEFF, which Qt's UTF-8
// decoding takes for a byte-order mark at the start, is the test's character,
// at the start of the text and of each slice.
#include "TEdit.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Holds the data a drag of the selection carries.
class DragCatcher : public TEdit {
public:
    QString dragged;
    int drags = 0;
    // A press on the selection, then a move far enough to start a drag;
    // false where the selection has no width to press on (U+FEFF alone).
    bool StartDragging() {
        int on = -1;
        for (int i = selectionStart(); i < selectionStart() + selectionLength(); ++i)
            if (CharacterRect(i).width() >= 2) on = i;
        if (on < 0) return false;
        const QPoint start(qRound(CharacterRect(on).center().x()), height() / 2);
        Send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        Send(QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, start, Qt::NoButton);
        return true;
    }

protected:
    void ExecDrag(QDrag& drag) override {
        ++drags;
        dragged = drag.mimeData()->text();
    }

private:
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(this, &event);
    }
};

TEST(EntryTextOut, EveryCharacterLeavesTheBoxAsItIs) {
    const QChar feff(0xFEFF);
    const QString texts[] = {QString(feff) + "12", "1" + QString(feff) + "23", "12" + QString(feff),
                             QString(feff) + QString(feff) + QString(QChar(0xFFFD))};
    DragCatcher edit;
    edit.resize(300, 26);
    edit.show();
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->textInterface(), nullptr);
    QClipboard* const clipboard = QGuiApplication::clipboard();
    for (const QString& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text.toStdU16String()));
        edit.setText(text);
        EXPECT_EQ(edit.text(), text);
        EXPECT_EQ(edit.length(), text.size());
        EXPECT_EQ(accessible->text(QAccessible::Value), text);
        for (int from = 0; from < text.size(); ++from) {
            for (int to = from + 1; to <= text.size(); ++to) {
                SCOPED_TRACE(testing::Message() << "[" << from << ", " << to << ")");
                const QString part = text.mid(from, to - from);
                edit.setText(text);
                edit.setSelection(from, to - from);
                EXPECT_EQ(edit.selectedText(), part);
                EXPECT_EQ(accessible->textInterface()->text(from, to), part);
                EXPECT_EQ(edit.inputMethodQuery(Qt::ImCurrentSelection).toString(), part);
                EXPECT_EQ(edit.inputMethodQuery(Qt::ImSurroundingText).toString(), text);
                edit.copy();
                EXPECT_EQ(clipboard->text(), part) << "copied";
                if (clipboard->supportsSelection()) {
                    EXPECT_EQ(clipboard->text(QClipboard::Selection), part) << "the primary selection";
                }
                edit.dragged.clear();
                if (edit.StartDragging()) {
                    EXPECT_EQ(edit.dragged, part) << "dragged";
                }
                edit.setSelection(from, to - from);
                edit.cut();
                EXPECT_EQ(clipboard->text(), part) << "cut";
                EXPECT_EQ(edit.text(), text.left(from) + text.mid(to)) << "what the cut leaves";
            }
        }
    }
    EXPECT_GT(edit.drags, 10) << "most selections were dragged";
}

} // namespace
