#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMessageBox>

namespace {

// The class whose top-level widgets answer as frames.
const QMetaObject* frameClass = nullptr;

QAccessibleInterface* AccessibleRoleFor(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    // Asked once per class up the object's hierarchy: answer for its own
    // class only, so that Qt's factories keep the classes they know.
    if (className != QLatin1String(object->metaObject()->className())) return nullptr;
    if (qobject_cast<TNotification*>(object) != nullptr)
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (frameClass != nullptr && object->metaObject()->inherits(frameClass) && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

// Qt keeps one entry per factory, however often it is installed.
void InstallAccessibleRoles(const QMetaObject& forms) {
    frameClass = &forms;
    QAccessible::installFactory(&AccessibleRoleFor);
}

TAnnouncer::TAnnouncer(QWidget* window) : QObject(window), window_(window) {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    notification_ = new TNotification(window_);
    notification_->setObjectName(QStringLiteral("Announcer"));
    notification_->setFocusPolicy(Qt::NoFocus);
    notification_->setAttribute(Qt::WA_TransparentForMouseEvents);
    notification_->setGeometry(0, 0, 0, 0);  // takes no pixels and no input
    notification_->hide();
#endif
}

void TAnnouncer::Announce(const QString& text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window_, text);
    QAccessible::updateAccessibility(&event);
#else
    notification_->setAccessibleName(text);
    // Each appearance is one announcement, also of the same text again.
    notification_->hide();
    notification_->show();
#endif
}

void NameIcon(QMessageBox& box, const QString& name) {
    // The name Qt gives the label that shows a message box's icon.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(name);
}
