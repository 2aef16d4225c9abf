#include "messages.h"

#include "message_throttle.h"
#include "platform/standard_error.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <mutex>
#include <string>

namespace dentaku::app {

namespace {

// Qt's threads (its X event reader, D-Bus) report too.
std::mutex throttleLock;
MessageThrottle throttle;
bool leftOutWritten = false;

// A line up to what one write to a pipe keeps whole.
constexpr qsizetype kLongestLine = 4000;

void Write(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
    bool admitted = false;
    {
        const std::lock_guard<std::mutex> lock(throttleLock);
        admitted = throttle.Admit(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                                  MessageThrottle::Clock::now());
    }
    if (admitted || type == QtFatalMsg) {
        if (line.size() > kLongestLine) line.truncate(kLongestLine);
        line += '\n';
        platform::WriteToStandardError(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    }
}

// Called from within Qt: nothing thrown (memory short) may leave it; the
// message is then lost.
void WriteMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) noexcept {
    try {
        Write(type, context, text);
    } catch (...) {
    }
    if (type == QtFatalMsg) {
        WriteLeftOutMessages();
        std::_Exit(0);
    }
}

} // namespace

void WriteMessagesWithoutWaiting() { qInstallMessageHandler(WriteMessage); }

void WriteLeftOutMessages() noexcept {
    try {
        std::string text;
        {
            const std::lock_guard<std::mutex> lock(throttleLock);
            if (leftOutWritten) return;
            leftOutWritten = true;
            for (const std::string& line : throttle.LeftOut()) text += line + '\n';
        }
        platform::WriteToStandardError(text);
    } catch (...) {
    }
}

} // namespace dentaku::app
