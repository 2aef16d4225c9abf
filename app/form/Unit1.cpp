/*
 * Turns a click on one of the five buttons into one engine step. TForm matches the description's
 * OnClick name against the table here and calls the handler through Call; the handler hands its
 * operation to Step. Step gives the engine the stored state and the entry text, then keeps the new
 * state for the next click.
 */
#include "Unit1.h"

#include "number_format.h"

#include "controls/TEdit.h"
#include "controls/edit_text.h"

#include <QPushButton>

TForm1* Form1 = nullptr;

namespace {

// The cast is unchecked, so this table may only be passed for a TForm1.
template <void (TForm1::*Method)(QObject*)>
void Call(TForm& form, QObject* Sender) {
    (static_cast<TForm1&>(form).*Method)(Sender);
}

// A name the description uses but this table lacks makes BindEvents throw during construction.
constexpr TForm::PublishedMethod kPublishedMethods[] = {
    {"Button1Click", &Call<&TForm1::Button1Click>},
    {"Button2Click", &Call<&TForm1::Button2Click>},
    {"Button3Click", &Call<&TForm1::Button3Click>},
    {"Button4Click", &Call<&TForm1::Button4Click>},
    {"Button5Click", &Call<&TForm1::Button5Click>},
};

} // namespace

// The base constructor has created the controls by now, so Component can find them.
TForm1::TForm1()
    : TForm("TForm1", kPublishedMethods),
      Edit1(Component<TEdit>("Edit1")),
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
        dentaku::Step({Accumulator, PendingOp}, Edit1->Utf8Text(), button, dentaku::form::DecimalSeparator());
    Accumulator = result.state.Accumulator;
    PendingOp = result.state.PendingOp;
    // Without a new text the box keeps what it shows and nothing is announced.
    if (result.entryText) {
        Edit1->SetUtf8Text(*result.entryText);
        AnnounceToScreenReaders(dentaku::controls::ToQString(*result.entryText));
    }
}

