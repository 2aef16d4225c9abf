// The application object and the end of the failure path: every exception
// that leaves the handling of an event ends in HandleException, which shows
// it in the error box, and the event loop goes on.
#pragma once

#include "dispatch/dispatch.h"

#include <dentaku/exceptions.h>

#include <QApplication>
#include <QString>

class QWidget;

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Runs the initialisation hook, of which this program installs none.
    void Initialize() {}

    // Creates the form into `reference`; the first form created becomes the
    // main window. If construction throws, `reference` stays empty.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = nullptr;
        auto* form = new Form();
        reference = form;
        form->winId();
        if (mainForm_ == nullptr) mainForm_ = form;
    }

    // Shows the main window and runs the event loop until it is closed.
    void Run();

    void HandleException(QObject* Sender, const dentaku::Exception& E);
    void ShowException(const dentaku::Exception& E);

    // Formed once, from the executable's file name.
    const QString& Title() const { return title_; }
    QWidget* MainForm() const { return mainForm_; }

    // The one byte the steps read and write numbers with (the forms read it
    // through dentaku::form::DecimalSeparator), read anew on each change of
    // the locale.
    char DecimalSeparator() const;

    // Last resort: nothing thrown while an event is delivered escapes Qt's
    // event delivery.
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    QString title_;
    QWidget* mainForm_ = nullptr;
};

extern TApplication* Application;
