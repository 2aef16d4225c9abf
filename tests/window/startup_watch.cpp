// Linked into the test build whose main window cannot be created: reports on
// standard output every box and window that appears, then answers the box
// with OK as a user would. The test script reads the report and the exit code.
#include "form/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>

namespace {

void Report(const char* key, const QString& value) {
    std::printf("%s: %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// The characters the box shows, a rich text's as they stand.
QString ShownText(const QMessageBox& box) {
    if (box.textFormat() != Qt::RichText) return box.text();
    QTextDocument document;
    document.setHtml(box.text());
    return document.toRawText();
}

void Watch() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && qobject_cast<QMessageBox*>(window) == nullptr)
                Report("window-shown", window->windowTitle());
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        Report("box-title", box->windowTitle());
        Report("box-text", ShownText(*box));
        Report("box-icon", box->icon() == QMessageBox::Critical ? QStringLiteral("critical")
                                                                : QStringLiteral("other"));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons()) buttons << button->text().remove(u'&');
        Report("box-buttons", buttons.join(u','));
        Report("form1", Form1 == nullptr ? QStringLiteral("none") : QStringLiteral("set"));
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch)
