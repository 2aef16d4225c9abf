// The top-level form: a window built from a stored form description, with
// the behaviour a form of the old desktop platform had and Qt lacks or does
// differently: scrolling of its controls, keyboard rules for push buttons,
// scaling by the measured text height, and placement by its outer frame.
#pragma once

#include <dentaku/exceptions.h>

#include <QFont>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <span>
#include <string>
#include <string_view>

// A form whose stored description the program lacks.
class EResNotFound : public dentaku::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EResNotFound"; }
};

class QAbstractButton;
class QScrollArea;
class TAnnouncer;

class TForm : public QWidget {
    Q_OBJECT

public:
    // A published method: a click handler the description may name.
    using Handler = void (*)(TForm& form, QObject* Sender);
    struct PublishedMethod {
        std::string_view name;
        Handler call;
    };

    // The focus follower goes first: QWidget's destructor moves the focus
    // out of the controls, and the follower must not see a form whose own
    // part is gone.
    ~TForm() override;

    // The faces that stand in for `face` where the system lacks it, best
    // first, for the forms created after the call: the system's own list
    // (the application object gives it at its start). Without a call, a
    // missing face is left to Qt's own substitution.
    static void SetStandInFaces(const QString& face, const QStringList& standIns);

    // The controls in creation order.
    const QList<QWidget*>& Controls() const { return controls_; }
    // The area the controls live in, filling the window.
    QWidget* ClientArea() const { return client_; }
    // The scroll area the client area moves into the first time the window
    // is smaller than the controls need; none before.
    QScrollArea* ScrollArea() const { return scroller_; }

protected:
    // Loads the description named after the class in capitals, creating its
    // controls, binding their OnClick entries to `methods`, fixing the tab
    // order and adapting the layout to the screen. Throws EResNotFound when
    // the program holds no such description.
    TForm(std::string_view className, std::span<const PublishedMethod> methods);

    // The control of the description named `name`.
    template <class Control>
    Control* Component(const char* name) const {
        return qobject_cast<Control*>(FindComponent(name, Control::staticMetaObject));
    }

    // Has screen readers speak a text the window wrote, wherever the focus is.
    void AnnounceToScreenReaders(const QString& text);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* FindComponent(const char* name, const QMetaObject& type) const;
    void AdoptControls();
    void ApplyButtonRules();
    void BindEvents(std::span<const PublishedMethod> methods);
    QFont DescribedFont();
    void ApplyDescribedFont();
    void ScaleToScreen();
    void PlaceOnScreen();
    void ScrollWhenTooSmall();
    void FitFrame();
    bool HandleButtonKey(QAbstractButton* button, QKeyEvent* key);

    QList<QWidget*> controls_;
    QMetaObject::Connection focusFollower_;
    QScrollArea* scroller_ = nullptr;
    QWidget* client_ = nullptr;
    QSize extent_;           // the controls' extent from the client area's origin
    TAnnouncer* announcer_ = nullptr;
    QRect outer_;            // the window's frame: position and outer size
    // The faces for the described face name, and the first of them that is
    // installed, as last looked up.
    QString facesFor_;
    QStringList faces_;
    QString installedFace_;
    bool frameFitted_ = false;
};
