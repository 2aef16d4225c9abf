#include "Unit1.h"

#include "application.h"

#include <QLineEdit>
#include <QPushButton>

TForm1* Form1 = nullptr;

namespace {

// Wraps a member function as the plain function pointer Handler requires; the downcast holds
// because this table is passed only by TForm1's own constructor.
template <void (TForm1::*Method)(QObject*)>
void Call(TForm& form, QObject* Sender) {
    (static_cast<TForm1&>(form).*Method)(Sender);
}

// BindEvents compares these names exactly with each button's OnClick text, and an OnClick name
// absent here makes construction throw.
constexpr TForm::PublishedMethod kPublishedMethods[] = {
    {"Button1Click", &Call<&TForm1::Button1Click>},
    {"Button2Click", &Call<&TForm1::Button2Click>},
    {"Button3Click", &Call<&TForm1::Button3Click>},
    {"Button4Click", &Call<&TForm1::Button4Click>},
    {"Button5Click", &Call<&TForm1::Button5Click>},
};

// The entry box's whole text replaced from outside (a result, the division
// message) is shown from its first character, with the caret before it, as
// the old platform's edit box showed a replaced text. Qt would leave the
// caret at the end and scroll a long result's start out of view. Typed and
// pasted text keeps Qt's behaviour.
void ReplaceText(QLineEdit& edit, const QString& text) {
    edit.setText(text);
    edit.setCursorPosition(0);
}

} // namespace

TForm1::TForm1()
    : TForm("TForm1", kPublishedMethods),
      Edit1(Component<QLineEdit>("Edit1")),
      Button1(Component<QPushButton>("Button1")),
      Button2(Component<QPushButton>("Button2")),
      Button3(Component<QPushButton>("Button3")),
      Button4(Component<QPushButton>("Button4")),
      Button5(Component<QPushButton>("Button5")),
      Accumulator(0.0),
      PendingOp(0.0) {}

void TForm1::Button1Click(QObject*) { Step(dentaku::Button::Add); }
void TForm1::Button2Click(QObject*) { Step(dentaku::Button::Equals); }
void TForm1::Button3Click(QObject*) { Step(dentaku::Button::Subtract); }
void TForm1::Button4Click(QObject*) { Step(dentaku::Button::Multiply); }
void TForm1::Button5Click(QObject*) { Step(dentaku::Button::Divide); }

// One engine step on the entry text; a failing step throws before anything
// here has changed.
void TForm1::Step(dentaku::Button button) {
    const dentaku::StepResult result =
        dentaku::Step({Accumulator, PendingOp}, Edit1->text().toStdString(), button,
                      Application->DecimalSeparator());
    Accumulator = result.state.Accumulator;
    PendingOp = result.state.PendingOp;
    if (result.entryText) {
        const QString written = QString::fromStdString(*result.entryText);
        ReplaceText(*Edit1, written);
        AnnounceToScreenReaders(written);
    }
}

