// The main window: the entry box, the five operator buttons and the
// calculator's state, one step per button.
#pragma once

#include "TForm.h"

#include <dentaku/calculator.h>

class TEdit;
class QPushButton;

class TForm1 : public TForm {
    Q_OBJECT

public:
    TForm1();

    // The controls of the form description TFORM1, bound by name.
    TEdit* const Edit1;
    QPushButton* const Button1;
    QPushButton* const Button2;
    QPushButton* const Button3;
    QPushButton* const Button4;
    QPushButton* const Button5;

    // The published methods: the click handlers the description names.
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);

private:
    friend class TForm1Probe;  // the tests read the state

    void Step(dentaku::Button button);

    double Accumulator;
    double PendingOp;
};

extern TForm1* Form1;
