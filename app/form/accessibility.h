// What screen readers meet in the program beyond Qt's defaults: the main
// window as a frame, a spoken note of a text the program writes while the
// focus is elsewhere, and a name for the error box's icon.
#pragma once

#include <QWidget>

class QMessageBox;

// Lets every top-level widget of the class `forms` (or derived from it)
// answer as a frame (Qt's interface for a plain top-level widget is a
// filler) and the announcer as a notification. Safe to call more than once;
// needs the application object.
void InstallAccessibleRoles(const QMetaObject& forms);

// Speaks a text to screen readers without moving the focus. Screen readers
// voice a text change only in the focused object, and Qt 6.4 has no
// announcement event; but an AT-SPI notification is read out whenever it
// appears. So this is an invisible notification, shown anew with each text.
class TAnnouncer : public QWidget {
    Q_OBJECT

public:
    explicit TAnnouncer(QWidget* parent);
    void Announce(const QString& text);
};

// Names the message box's icon, which Qt leaves unnamed.
void NameIcon(QMessageBox& box, const QString& name);
