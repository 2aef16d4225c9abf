// The application object and the failure path: every exception that leaves
// the handling of an event ends in HandleException, which shows it in the
// error box, and the event loop goes on.
#pragma once

#include <dentaku/exceptions.h>

#include <QApplication>
#include <QString>

#include <exception>
#include <new>
#include <string>

class QWidget;

// The platform's failures that are not the engine's.
class EResNotFound : public dentaku::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EResNotFound"; }
};

class EOutOfMemory : public dentaku::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EOutOfMemory"; }
};

inline constexpr const char* kOutOfMemoryMessage = "メモリが足りません";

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

    // The one byte the steps read and write numbers with.
    char DecimalSeparator() const { return decimalSeparator_; }
    void ReadDecimalSeparator();

    // Last resort: nothing thrown while an event is delivered escapes Qt's
    // event delivery.
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    QString title_;
    QWidget* mainForm_ = nullptr;
    char decimalSeparator_ = '.';
};

extern TApplication* Application;

// Runs an event handler as the old message dispatch did: an exception that
// leaves it goes to HandleException with the sender, and nothing unwinds
// into the caller.
template <class Handler>
void Dispatch(QObject* Sender, Handler&& handler) noexcept {
    try {
        try {
            handler();
        } catch (const dentaku::Exception& E) {
            Application->HandleException(Sender, E);
        } catch (const std::bad_alloc&) {
            Application->HandleException(Sender, EOutOfMemory(kOutOfMemoryMessage));
        } catch (const std::exception& e) {
            Application->HandleException(Sender, dentaku::Exception(e.what()));
        }
    } catch (...) {
        // The error box itself failed, or something not an exception class
        // was thrown: there is nothing left to report it with.
    }
}
