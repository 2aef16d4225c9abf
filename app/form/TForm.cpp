#include "TForm.h"

#include "accessibility.h"
#include "form_resources.h"
#include "mul_div.h"

#include "controls/TEdit.h"
#include "dispatch/dispatch.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

int IntSetting(const QObject* object, const char* name) {
    return object->property(name).toInt();
}

// The face that has stand-ins, and its stand-ins, as the application object
// gave them.
QString standInsFor;
QStringList standIns;

// The face the description names, then its stand-ins.
QStringList FontFamilies(const QString& name) {
    if (name == standInsFor) return QStringList{name} + standIns;
    return {name};
}

// The first of the faces that is installed, or none. Qt's own database knows
// each face by its name and by its localized names (isSmoothlyScalable looks
// up both, and the faces are all outline faces). Given only that face, Qt
// neither asks fontconfig about the missing ones nor builds a fallback list
// from the rest.
QString FirstInstalledFace(const QStringList& faces) {
    for (const QString& face : faces) {
        if (QFontDatabase::isSmoothlyScalable(face)) return face;
    }
    return {};
}

} // namespace

void TForm::SetStandInFaces(const QString& face, const QStringList& faces) {
    standInsFor = face;
    standIns = faces;
}

TForm::TForm(std::string_view className, std::span<const PublishedMethod> methods) {
    const std::string resourceName = UpperCase(className);
    const dentaku::app::FormLoader load = dentaku::app::FindFormResource(resourceName);
    if (load == nullptr) throw EResNotFound(std::string(className) + " リソースが見つかりません");
    load(this);
    AdoptControls();
    ApplyButtonRules();
    BindEvents(methods);
    ScaleToScreen();
    PlaceOnScreen();
    ScrollWhenTooSmall();
    InstallAccessibleRoles(TForm::staticMetaObject);
    announcer_ = new TAnnouncer(this);
}

TForm::~TForm() { disconnect(focusFollower_); }

// Only a listening screen reader hears it; without one, a step does no more.
void TForm::AnnounceToScreenReaders(const QString& text) {
    if (QAccessible::isActive()) announcer_->Announce(text);
}

QWidget* TForm::FindComponent(const char* name, const QMetaObject& type) const {
    for (QWidget* control : controls_) {
        if (control->objectName() == QLatin1String(name) && type.cast(control) != nullptr)
            return control;
    }
    throw dentaku::Exception(std::string(name) + " が見つかりません");
}

// The description puts its controls straight on the form; they move into a
// client area that fills the window, which moves into a scroll area once the
// window is smaller than the controls need, so that scroll bars appear as
// with an automatically scrolling form. Until then there is no scroll area:
// most windows never need one, and it is most of what the window costs
// beyond its controls.
void TForm::AdoptControls() {
    for (QObject* child : children()) {
        if (auto* control = qobject_cast<QWidget*>(child)) controls_.append(control);
    }
    QList<QWidget*> tabOrder;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (controls_.contains(w)) tabOrder.append(w);
    }

    // In the window before the controls move in, so that they keep the
    // window's font throughout: a control without it, even for a moment,
    // lays its text out in Qt's default face, which loads that face too.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    for (QWidget* control : controls_) control->setParent(client_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client_);

    for (qsizetype i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The client area in the button-face colour, following the palette as
    // the desktop's theme changes it.
    if (property("Color").toString() == QStringLiteral("clBtnFace")) {
        client_->setBackgroundRole(QPalette::Button);
        client_->setAutoFillBackground(true);
    }

    // A control that takes the focus is scrolled into view.
    focusFollower_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        Dispatch(this, [&] {
            if (scroller_ != nullptr && now != nullptr && client_->isAncestorOf(now))
                scroller_->ensureWidgetVisible(now, 0, 0);
        });
    });
}

// The first time the window is smaller than its controls' extent, the client
// area moves into a scroll area, which from then on shows and hides the bars.
void TForm::ScrollWhenTooSmall() {
    if (scroller_ != nullptr || (width() >= extent_.width() && height() >= extent_.height())) return;
    // Qt hides a widget it moves to another parent, and the focus leaves it;
    // it comes back to the control that had it.
    QWidget* const focused = focusWidget();
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("ScrollArea"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setWidgetResizable(true);
    delete layout()->replaceWidget(client_, scroller_);
    client_->setMinimumSize(extent_);
    scroller_->setWidget(client_);
    if (isVisible()) scroller_->show();
    if (focused != nullptr && focusWidget() != focused) focused->setFocus(Qt::OtherFocusReason);
}

void TForm::ApplyButtonRules() {
    for (QWidget* control : controls_) {
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            // Auto-default: the focused button is drawn as the default one.
            // Which keys press it is decided in eventFilter, not by Qt.
            button->setAutoDefault(true);
            button->setDefault(false);
            button->installEventFilter(this);
        } else if (qobject_cast<TEdit*>(control) != nullptr) {
            control->installEventFilter(this);
        }
    }
}

void TForm::BindEvents(std::span<const PublishedMethod> methods) {
    for (QWidget* control : controls_) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const QString name = control->property("OnClick").toString();
        if (button == nullptr || name.isEmpty()) continue;
        const auto method = std::find_if(methods.begin(), methods.end(), [&](const PublishedMethod& m) {
            return QLatin1String(m.name.data(), static_cast<qsizetype>(m.name.size())) == name;
        });
        if (method == methods.end())
            throw dentaku::Exception(name.toStdString() + " が見つかりません");
        const Handler call = method->call;
        // The guard: whatever the handler throws ends at HandleException,
        // never in Qt's signal code.
        connect(button, &QAbstractButton::clicked, this, [this, call, button] {
            Dispatch(this, [&] { call(*this, button); });
        });
    }
}

// The window's font as the description gives it: the named face, or the
// first of its stand-ins that is installed, at the designed height adapted to
// this screen's resolution.
QFont TForm::DescribedFont() {
    const int designPpi = IntSetting(this, "PixelsPerInch");
    const int ppi = logicalDpiY();
    int fontHeight = IntSetting(this, "FontHeight");
    if (designPpi > 0 && ppi != designPpi) fontHeight = dentaku::form::MulDiv(fontHeight, ppi, designPpi);

    // Looked up once per name: the description sets the font's name, height
    // and resolution one by one, and the installed faces stay the same.
    const QString name = property("FontName").toString();
    if (name != facesFor_ || faces_.isEmpty()) {
        facesFor_ = name;
        faces_ = FontFamilies(name);
        installedFace_ = FirstInstalledFace(faces_);
    }
    QFont font;
    if (installedFace_.isEmpty())
        font.setFamilies(faces_);
    else
        font.setFamily(installedFace_);
    font.setPixelSize(std::max(1, std::abs(fontHeight)));
    return font;
}

void TForm::ApplyDescribedFont() {
    const QFont described = DescribedFont();
    if (font() != described) setFont(described);
}

// Adapts the layout made for PixelsPerInch (96) and TextHeight (12) to this
// screen: the font follows the resolution, the controls follow the measured
// height of the text "0" in that font. The window's own frame is not scaled.
void TForm::ScaleToScreen() {
    using dentaku::form::MulDiv;
    const int designTextHeight = IntSetting(this, "TextHeight");
    ApplyDescribedFont();
    const QFontMetrics metrics(font());
    // The height of "0" as the text is laid out: the font's line height.
    const int textHeight = metrics.height();

    QRect range;
    for (QWidget* control : controls_) {
        QRect r = control->geometry();
        if (designTextHeight > 0 && textHeight != designTextHeight) {
            const int left = MulDiv(r.x(), textHeight, designTextHeight);
            const int top = MulDiv(r.y(), textHeight, designTextHeight);
            const int right = MulDiv(r.x() + r.width(), textHeight, designTextHeight);
            const int bottom = MulDiv(r.y() + r.height(), textHeight, designTextHeight);
            r = QRect(left, top, right - left, bottom - top);
        }
        // An entry box is as high as its font's lines plus its border.
        if (qobject_cast<TEdit*>(control) != nullptr) r.setHeight(metrics.height() + 8);
        control->setGeometry(r);
        range |= QRect(QPoint(0, 0), r.bottomRight());
    }
    extent_ = range.size();
}

void TForm::PlaceOnScreen() {
    outer_ = QRect(IntSetting(this, "Left"), IntSetting(this, "Top"), IntSetting(this, "Width"),
                   IntSetting(this, "Height"));
    // Until the window system reports the frame, the window is its client area.
    move(outer_.topLeft());
    resize(outer_.size());
}

// Once the window system has framed the window, the client area shrinks so
// that frame and title bar together keep the stored outer size.
void TForm::FitFrame() {
    if (frameFitted_ || windowHandle() == nullptr) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    frameFitted_ = true;
    resize(outer_.width() - frame.left() - frame.right(),
           outer_.height() - frame.top() - frame.bottom());
    move(outer_.topLeft());
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitFrame();
}

void TForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitFrame();
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitFrame();
    ScrollWhenTooSmall();
}

// The font settings take effect as the description sets them, before it
// creates the controls, so that no control lays out its text in another face
// first: loading a face is the dearest step of the start.
bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
        if ((name == "FontName" || name == "FontHeight" || name == "PixelsPerInch") &&
            !property("FontName").toString().isEmpty())
            ApplyDescribedFont();
    }
    return QWidget::event(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) return HandleButtonKey(button, key);
        // Alt with a character is a menu key, never typing: the entry box
        // would insert the character.
        if (qobject_cast<TEdit*>(watched) != nullptr && key->type() == QEvent::KeyPress &&
            (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier &&
            !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Keys on a focused push button. Qt's buttons outside a dialog ignore Enter,
// some platform themes press them on Enter with any modifier held, and arrow
// keys are left to the style: here Enter without Shift, Ctrl or Alt presses
// the button, and the arrows move through the tab order, wrapping.
bool TForm::HandleButtonKey(QAbstractButton* button, QKeyEvent* key) {
    const bool press = key->type() == QEvent::KeyPress;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (press && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
            button->click();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (press && (key->modifiers() & Qt::AltModifier) == 0)
            focusNextPrevChild(key->key() == Qt::Key_Right || key->key() == Qt::Key_Down);
        return true;
    default:
        return false;
    }
}
