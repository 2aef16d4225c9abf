#include "platform/client_messages.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dentaku::platform {

namespace {

// Qt's words when a client message's type is none it handles; it says so
// while it handles the message, on the thread that runs the filters.
const QLatin1String kUnhandled("Unhandled client message");
// Types learned; a client that sends more new types than this only has the
// rest go to Qt, as without the filter.
constexpr std::size_t kTypesKept = 256;

class Filter final : public QAbstractNativeEventFilter {
public:
    // Nothing allocated later, from within Qt's handling of a message.
    Filter() { unhandled_.reserve(kTypesKept); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        handling_ = XCB_ATOM_NONE;
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const xcb_atom_t type = reinterpret_cast<const xcb_client_message_event_t*>(event)->type;
        if (std::find(unhandled_.begin(), unhandled_.end(), type) != unhandled_.end()) {
            ++dropped_;
            return true;
        }
        handling_ = type;
        return false;
    }

    // A message Qt prints: if it says that the type of the message being
    // handled is none of Qt's, that type is dropped from now on.
    void Heard(const QString& text) {
        if (handling_ == XCB_ATOM_NONE || !text.contains(kUnhandled)) return;
        if (unhandled_.size() < kTypesKept) unhandled_.push_back(handling_);
        handling_ = XCB_ATOM_NONE;
    }

    long Dropped() const { return dropped_; }

private:
    long dropped_ = 0;
    xcb_atom_t handling_ = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> unhandled_;
};

Filter* filter = nullptr;
QtMessageHandler messagesBefore = nullptr;

void Hear(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt's other threads print too; the filter lives on the application's.
    if (filter != nullptr && QCoreApplication::instance() != nullptr &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        filter->Heard(text);
    if (messagesBefore != nullptr) messagesBefore(type, context, text);
}

} // namespace

void DropClientMessagesQtDoesNotHandle() {
    if (filter != nullptr || qGuiApp == nullptr ||
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr)
        return;
    filter = new Filter;  // lives as long as the program
    QCoreApplication::instance()->installNativeEventFilter(filter);
    messagesBefore = qInstallMessageHandler(Hear);
    // Said once, as the main loop ends, as a warning repeated is counted.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        if (filter->Dropped() > 0)
            qWarning("dentaku: %ld more client messages of types Qt does not handle were dropped",
                     filter->Dropped());
    });
}

} // namespace dentaku::platform
