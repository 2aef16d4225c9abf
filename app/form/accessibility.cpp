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
    if (qobject_cast<TAnnouncer*>(object) != nullptr)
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

TAnnouncer::TAnnouncer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);  // takes no pixels and no input
    hide();
}

void TAnnouncer::Announce(const QString& text) {
    setAccessibleName(text);
    // Each appearance is one announcement, also of the same text again.
    hide();
    show();
}

void NameIcon(QMessageBox& box, const QString& name) {
    // The name Qt gives the label that shows a message box's icon.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(name);
}
