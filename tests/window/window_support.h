// Helpers for driving the real main window in-process: a probe for the
// window's state, a catcher that answers error boxes (and fails on any it was
// not told to expect, so no test hangs on a modal box), and key helpers.
#pragma once

#include "form/Unit1.h"
#include "shell/application.h"
#include "controls/TEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TForm1Probe {
public:
    static double Accumulator(const TForm1& form) { return form.Accumulator; }
    static double PendingOp(const TForm1& form) { return form.PendingOp; }
};

inline std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// How long a test waits for a condition it then asserts, one slack per kind
// of wait, in milliseconds. A condition that holds ends the wait at once, so
// each is generous for a loaded machine; one that never comes fails the test
// with what it waited for.
namespace slack {
inline constexpr int kWindowSystem = 20000;  // the X server and its screen: exposure, focus, what it shows
inline constexpr int kOtherProgram = 20000;  // another program started, holding the selection
inline constexpr int kTransfer = 30000;      // a paste from another program, to its end
inline constexpr int kSessionBus = 20000;    // the AT-SPI bridge on the session bus
inline constexpr int kInputMethod = 20000;   // the input method's answer to the keys typed
} // namespace slack

// What an error box showed.
struct BoxRecord {
    QString title;
    QString text;
    QString detailedText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // the texts of its buttons, details button included
    Qt::WindowModality modality = Qt::NonModal;
    Qt::TextFormat textFormat = Qt::AutoText;
    bool isModalWindow = false;  // Qt's modal window: every other window is blocked
    QString accessibleName;      // what assistive technology reads as the box's name
    bool textAccessible = false; // some accessible part of the box reads its text
    QString textFace;            // the face the message is drawn in
    bool textWithinBox = false;  // the message's label lies inside the box and holds all its lines
    int textLines = 0;
    int textWidth = 0;           // the width the message takes on one line
    int iconSize = 0;            // the width of the icon as drawn
    QImage iconImage;            // ...and its picture
    QString copied;              // the clipboard after Ctrl+C in the box, when asked for
    // When asked to look at the box as the user does: what the screen shows
    // of it once it is exposed, what it paints, and whether Enter closed it.
    QImage onScreen;
    QImage painted;
    bool closedByEnter = false;
};

class BoxCatcher : public QObject {
public:
    BoxCatcher() {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    ~BoxCatcher() override {
        if (expected_ > 0) ADD_FAILURE() << expected_ << " expected error box(es) never appeared";
    }
    // The next `count` boxes are expected; any other fails the test.
    void Expect(int count = 1) { expected_ += count; }
    // Presses Ctrl+C in each box before answering it.
    void CopyFromBoxes(bool copy = true) { copy_ = copy; }
    // Waits until each box is on the screen, takes its picture from there,
    // and answers it with Enter rather than a click on OK.
    void LookAtBoxes(bool look = true) { look_ = look; }
    std::vector<BoxRecord> TakeBoxes() { return std::exchange(boxes_, {}); }

private:
    void Poll() {
        // Looking at a box waits in a nested event loop, where the timer
        // fires again.
        if (polling_) return;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        const QScopedValueRollback polling(polling_, true);
        BoxRecord record;
        record.title = box->windowTitle();
        // The break opportunities the box gives long runs are invisible.
        record.text = ShownText(*box).remove(QChar(0x200B));
        record.detailedText = box->detailedText();
        record.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) record.buttons << button->text();
        record.modality = box->windowModality();
        record.textFormat = box->textFormat();
        record.isModalWindow = QGuiApplication::modalWindow() == box->windowHandle();
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box)) {
            record.accessibleName = a->text(QAccessible::Name);
            record.textAccessible = Reads(a, ReadText(*box));
        }
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) {
                record.iconSize = label->pixmap().width();
                record.iconImage = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            }
            if (label->text() != box->text()) continue;
            record.textFace = QFontInfo(label->font()).family();
            const int lineSpacing = label->fontMetrics().lineSpacing();
            record.textLines = label->height() / lineSpacing;
            record.textWidth = label->sizeHint().width();
            // Laid out at no width, each unbreakable part of the text is a
            // line of its own: the widest must fit, or the box clips it.
            record.textWithinBox = box->rect().contains(label->geometry()) &&
                                   label->minimumSizeHint().width() <= label->width() &&
                                   label->heightForWidth(label->width()) <= label->height();
        }
        if (copy_) {
            QApplication::clipboard()->clear();
            QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
            record.copied = QApplication::clipboard()->text();
        }
        if (expected_ > 0) {
            --expected_;
        } else {
            ADD_FAILURE() << "unexpected error box: " << record.text.toStdString();
        }
        if (look_) Look(box, record);
        boxes_.push_back(record);
        if (record.closedByEnter) return;
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->reject();
    }
    static void Look(QMessageBox* box, BoxRecord& record) {
        if (!QTest::qWaitForWindowExposed(box, slack::kWindowSystem)) return;
        // What the server shows once the box's paint has reached it; the
        // test asserts the two are the same, and says so when they never are.
        record.painted = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                record.onScreen =
                    box->screen()->grabWindow(box->winId()).toImage().convertToFormat(QImage::Format_RGB32);
                return record.onScreen == record.painted;
            },
            slack::kWindowSystem);
        QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Return);
        record.closedByEnter = !box->isVisible();
    }
    // The characters the box shows, a rich text's as they stand.
    static QString ShownText(const QMessageBox& box) {
        if (box.textFormat() != Qt::RichText) return box.text();
        QTextDocument document;
        document.setHtml(box.text());
        return document.toRawText();
    }
    // What assistive technology is given of it: Qt's plain text of a rich one.
    static QString ReadText(const QMessageBox& box) {
        if (box.textFormat() != Qt::RichText) return box.text();
        QTextDocument document;
        document.setHtml(box.text());
        return document.toPlainText();
    }
    static bool Reads(QAccessibleInterface* a, const QString& text) {
        if (a == nullptr) return false;
        for (const auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            if (a->text(kind) == text) return true;
        for (int i = 0; i < a->childCount(); ++i)
            if (Reads(a->child(i), text)) return true;
        return false;
    }

    QTimer timer_;
    int expected_ = 0;
    bool copy_ = false;
    bool look_ = false;
    bool polling_ = false;
    std::vector<BoxRecord> boxes_;
};

inline QString Utf8(const std::string& text) { return QString::fromStdString(text); }
