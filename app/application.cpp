/*
 * Sets up the Qt application, owns the main form while it runs and puts exceptions in front of the
 * user. BeforeQt runs while the base class's arguments are evaluated, so the environment and the
 * message handler are in place before Qt connects to the display; the constructor body then puts
 * the handler back and reads title, icon and decimal separator. From then on event delivery goes
 * through notify, which wraps it in Dispatch, and a dentaku exception given to HandleException
 * ends in a modal message box.
 */
#include "application.h"

#include "app_text.h"
#include "held_keys.h"
#include "qt_arguments.h"

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "resources/MAINICON.xpm"

TApplication* Application = nullptr;

namespace {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failure returns -1 and gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// Messages Qt prints while it connects to the display are held back: if it
// cannot connect, one line saying so is all the user should read.
struct HeldMessage {
    QtMsgType type;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler outerMessageHandler = nullptr;

[[noreturn]] void ReportNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set. When both are set, the message names
    // DISPLAY.
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0'))
        std::fprintf(stderr, "dentaku: no display to show the window on (DISPLAY is not set)\n");
    else
        std::fprintf(stderr, "dentaku: cannot open the display %s\n",
                     display != nullptr && *display != '\0' ? display : wayland);
    // _Exit runs no exit handlers and flushes no streams, so the line has to be flushed by hand.
    std::fflush(stderr);
    std::_Exit(0);
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Qt aborts the process once the handler of a fatal message returns, so this call must not
    // return.
    if (type == QtFatalMsg) ReportNoDisplay();
    heldMessages.push_back({type, text});
}

// Runs before QApplication exists: the program scales its layout itself by
// the measured text height, so Qt's own high-dpi scaling must not also
// resize the window.
int& BeforeQt(int& argc) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    outerMessageHandler = qInstallMessageHandler(StartupMessageHandler);
    return argc;
}

void ReleaseHeldMessages() {
    // The handler is put back first: otherwise the calls below would append to heldMessages while
    // the loop walks through it.
    qInstallMessageHandler(outerMessageHandler);
    for (const HeldMessage& message : heldMessages) {
        const QByteArray text = message.text.toLocal8Bit();
        switch (message.type) {
        case QtDebugMsg: qDebug("%s", text.constData()); break;
        case QtInfoMsg: qInfo("%s", text.constData()); break;
        default: qWarning("%s", text.constData()); break;
        }
    }
    heldMessages.clear();
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(BeforeQt(dentaku::app::QtArgumentCount(argc)), dentaku::app::QtArgumentVector(argv)) {
    ReleaseHeldMessages();
    dentaku::app::ReportHeldKeysOnce();
    Application = this;
    title_ = QString::fromStdString(dentaku::app::ApplicationTitleFromPath(ExecutablePath()));
    setWindowIcon(QIcon(QPixmap(MAINICON)));
    ReadDecimalSeparator();
}

TApplication::~TApplication() {
    // Widgets must be gone before QApplication is, and the base class is still whole while this
    // body runs.
    delete mainForm_;
    mainForm_ = nullptr;
    Application = nullptr;
}

void TApplication::ReadDecimalSeparator() {
    decimalSeparator_ = dentaku::app::DecimalSeparatorOfLocale(dentaku::app::NumericLocaleName());
}

void TApplication::Run() {
    if (mainForm_ != nullptr) mainForm_->show();
    exec();
}

void TApplication::HandleException(QObject*, const dentaku::Exception& E) {
    // A handler broken off by the exception may have left the mouse grabbed, which would keep
    // clicks from the message box. This is done for a silent EAbort too.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (dynamic_cast<const dentaku::EAbort*>(&E) != nullptr) return;
    ShowException(E);
}

void TApplication::ShowException(const dentaku::Exception& E) {
    const std::string text = dentaku::app::WithClosingPoint(E.Message());
    const std::string shown = dentaku::app::ElideMiddle(text);
    // Noted before the box opens, because the box itself then becomes the active window.
    QWidget* const active = activeWindow();

    QMessageBox box(active);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(title_);
    box.setTextFormat(Qt::PlainText);  // a message quoting "<b>" shows "<b>"
    box.setText(QString::fromStdString(shown));
    // A message too long to lay out at once is shortened in the box; the
    // whole of it stays readable in the details.
    if (shown.size() != text.size()) box.setDetailedText(QString::fromStdString(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();

    if (active != nullptr) active->activateWindow();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // handled is assigned only when QApplication::notify returns normally; a delivery ended by an
    // exception leaves it false.
    Dispatch(receiver, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool TApplication::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    return QApplication::event(event);
}
