#include "application.h"

#include "app_text.h"
#include "platform_failure.h"
#include "qt_arguments.h"

#include "controls/edit_text.h"
#include "controls/selection_source.h"
#include "form/TForm.h"
#include "form/accessibility.h"
#include "form/mul_div.h"
#include "form/number_format.h"
#include "platform/client_messages.h"
#include "platform/held_keys.h"
#include "platform/process.h"
#include "platform/selection_reader.h"
#include "platform/user_settings.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MAINICON_pixels.h"

TApplication* Application = nullptr;

namespace {

// The locale's decimal separator for the steps: the one place it is read,
// at the start and on each change of the locale.
void ReadDecimalSeparator() {
    dentaku::form::SetDecimalSeparator(dentaku::platform::UserDecimalSeparator());
}

// Messages Qt prints while it connects to the display are held back: if it
// cannot connect, one line saying so is all the user should read.
struct HeldMessage {
    QtMsgType type;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler outerMessageHandler = nullptr;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The one line saying which platform Qt could not start, and why.
[[noreturn]] void ReportNoDisplay(const QString& fatal) {
    std::vector<std::string> messages;
    for (const HeldMessage& message : heldMessages) messages.push_back(message.text.toStdString());
    messages.push_back(fatal.toStdString());
    const std::string line = dentaku::app::PlatformFailureLine(
        messages, {Environment("DISPLAY"), Environment("WAYLAND_DISPLAY")});
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) ReportNoDisplay(text);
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

// Qt's own texts (the entry's context menu, standard buttons) in the user's
// UI language, as the platform's own controls showed them; the program's
// texts are its own and are not translated.
void LoadPlatformTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// The error box: the platform's message box, in which Ctrl+C copies the
// whole message as plain text, also when the box shows it shortened, and
// which cannot be minimized.
class ErrorBox : public QMessageBox {
public:
    // The message stays the exception's, which outlives the box, and is
    // made the whole text only when copied: a message quoting an entry of
    // megabytes is not held twice more.
    ErrorBox(QWidget* parent, std::string_view message) : QMessageBox(parent), message_(message) {}

protected:
    // Some window managers (openbox) offer to minimize a dialog whatever its
    // hints say, and hide the program's windows with it, all disabled while
    // the box is up: the box comes straight back.
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMinimized)) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr)
                owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
            activateWindow();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(dentaku::controls::ToQString(dentaku::app::WithClosingPoint(message_)));
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    std::string_view message_;
};

// QMessageBox wraps its text once the box would be wider than 500 pixels and
// never grows past min(screen width - 480, 1000): limits made for 96 dpi.
// With Qt's scaling off they are device pixels, so on a denser screen even a
// short message would wrap. The text's label is given the width the wrapping
// limit, scaled by the resolution, leaves it, within the hard limit.
// (qt_msgbox_label and qt_msgboxex_icon_label are Qt's names for the box's
// text and icon.)
void FitTextToResolution(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const double scale = box.logicalDpiX() / 96.0;
    if (label == nullptr || box.layout() == nullptr || box.screen() == nullptr || scale <= 1.0) return;
    const int screenWidth = box.screen()->availableGeometry().width();
    const int hardLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    // The text on one line as the label lays it out, rich text and faces.
    label->setWordWrap(false);
    const int oneLine = label->sizeHint().width() + 1;
    label->setWordWrap(true);
    box.layout()->activate();
    const int besideText = box.layout()->totalMinimumSize().width() - label->minimumSizeHint().width();
    const int wrapWidth = static_cast<int>(500 * scale) - besideText;
    label->setMinimumWidth(std::max(0, std::min({oneLine, wrapWidth, hardLimit - besideText})));
}

// The error icon at `size` pixels: the icon theme's own where it has a
// picture at that size or larger (a scalable one is drawn at any size, so it
// is sharp on a dense screen); else the style's, scaled smoothly up to it.
QPixmap ErrorIconAt(const QIcon& themed, const QIcon& styled, int size) {
    const QSize wanted(size, size);
    if (!themed.isNull()) {
        const QPixmap pixmap = themed.pixmap(wanted);
        if (std::max(pixmap.width(), pixmap.height()) == size) return pixmap;
    }
    QPixmap pixmap = styled.pixmap(wanted);
    if (pixmap.width() != size) pixmap = pixmap.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

// The error icon at the size it has at 96 dpi (32 pixels), scaled by the
// resolution.
void FitIconToResolution(QMessageBox& box) {
    auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (iconLabel == nullptr || iconLabel->pixmap().isNull()) return;
    const int size = dentaku::form::MulDiv(32, box.logicalDpiX(), 96);
    iconLabel->setPixmap(ErrorIconAt(QIcon::fromTheme(QStringLiteral("dialog-error")),
                                     box.style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box),
                                     size));
}

// The error box's text as rich text that shows it unchanged: every
// character escaped, every blank kept. The quoted entry is drawn in the
// fixed-pitch face of the window's family, in which a full-width "１２" is
// twice as wide as "12"; in the window's proportional face the two look
// alike. The message's own words stay in the window's face.
QString ErrorBoxHtml(std::string_view text) {
    static const QString kFixedFace = QStringLiteral("BIZ UDGothic");
    const auto escaped = [&](std::size_t from, std::size_t to) {
        return dentaku::controls::ToQString(text.substr(from, to - from)).toHtmlEscaped();
    };
    const dentaku::app::QuotedSpan quoted = dentaku::app::QuotedPart(text);
    QString html = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    html += escaped(0, quoted.first);
    if (quoted.last > quoted.first && QFontDatabase::hasFamily(kFixedFace)) {
        html += QStringLiteral("<span style=\"font-family:'%1'\">").arg(kFixedFace);
        html += escaped(quoted.first, quoted.last);
        html += QStringLiteral("</span>");
    } else {
        html += escaped(quoted.first, quoted.last);
    }
    html += escaped(quoted.last, text.size());
    html += QStringLiteral("</div>");
    return html;
}

// MAINICON, from the pixels generated from its XPM file at build time. They
// are kept as straight ARGB32, the form in which the X server takes a
// window's icon, so that Qt sends them without a conversion, for which it
// would first set up its thread pool; being opaque or zero, they are the
// same words premultiplied.
QPixmap MainIcon() {
    const QImage image(reinterpret_cast<const uchar*>(kMainIconPixels), kMainIconWidth, kMainIconHeight,
                       QImage::Format_ARGB32);
    return QPixmap::fromImage(image, Qt::NoFormatConversion);
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(BeforeQt(dentaku::app::QtArgumentCount(argc)), dentaku::app::QtArgumentVector(argv)) {
    ReleaseHeldMessages();
    dentaku::platform::ReportHeldKeysOnce();
    dentaku::platform::DropClientMessagesQtDoesNotHandle();
    Application = this;
    dentaku::dispatch::RegisterFailureHandler([](QObject* Sender, const dentaku::Exception& E) {
        if (Application != nullptr) Application->HandleException(Sender, E);
    });
    dentaku::controls::InstallSelectionReader(&dentaku::platform::PlatformSelectionReader());
    LoadPlatformTranslations(*this);
    title_ = dentaku::controls::ToQString(dentaku::app::ApplicationTitleFromPath(dentaku::platform::ExecutablePath()));
    setWindowIcon(QIcon(MainIcon()));
    TForm::SetStandInFaces(QStringLiteral("ＭＳ Ｐゴシック"), dentaku::platform::StandInFacesForMsPGothic());
    // Ties the window to the installed desktop entry: on Wayland this is the
    // window's app id, by which the desktop finds the entry's name and icon.
    setDesktopFileName(QStringLiteral("io.github.dentaku.Dentaku"));
    ReadDecimalSeparator();
    dentaku::platform::AnnounceSettingChanges();
}

TApplication::~TApplication() {
    delete mainForm_;
    mainForm_ = nullptr;
    dentaku::controls::InstallSelectionReader(nullptr);
    dentaku::dispatch::RegisterFailureHandler(nullptr);
    Application = nullptr;
}

char TApplication::DecimalSeparator() const { return dentaku::form::DecimalSeparator(); }

void TApplication::Run() {
    if (mainForm_ != nullptr) mainForm_->show();
    exec();
}

void TApplication::HandleException(QObject*, const dentaku::Exception& E) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (dynamic_cast<const dentaku::EAbort*>(&E) != nullptr) return;
    ShowException(E);
}

void TApplication::ShowException(const dentaku::Exception& E) {
    const std::string shown = dentaku::app::ShownMessage(E.Message());
    QWidget* const active = activeWindow();

    // A message too long to lay out at once is shortened in the box; Ctrl+C
    // copies the whole of it.
    ErrorBox box(active, E.Message());
    // The window's face, so that the message is in one face.
    if (const QWidget* window = mainForm_ != nullptr ? mainForm_ : active) box.setFont(window->font());
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(title_);
    box.setTextFormat(Qt::RichText);
    box.setText(ErrorBoxHtml(dentaku::app::WithBreakOpportunities(shown)));
    box.setStandardButtons(QMessageBox::Ok);
    NameIcon(box, QStringLiteral("エラー"));
    box.setWindowModality(Qt::ApplicationModal);
    FitIconToResolution(box);
    FitTextToResolution(box);
    box.exec();

    if (active != nullptr) active->activateWindow();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    Dispatch(receiver, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool TApplication::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    return QApplication::event(event);
}
