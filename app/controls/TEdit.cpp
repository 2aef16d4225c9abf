/*
 * Implements a one-line text box with QLineEdit's interface that lays out only the stretch of text
 * near the view, so that very long texts can be edited. Text, caret, selection and undo live in
 * model_; an operation calls Begin, changes the model and passes the snapshot to Changed, which
 * scrolls, repaints, informs assistive technology and emits signals. Painting, hit testing and
 * caret geometry share one cached layout from CurrentSlice, starting at firstVisible_. Positions
 * count UTF-16 units of the whole text, while indexes into the layout start at the slice and
 * include any composition, so LayoutIndex and TextPosition convert between them. A paste may
 * finish later from the event loop and is inserted only if the text's revision is still the same.
 */
#include "TEdit.h"

#include "edit_scroll.h"
#include "selection_source.h"

#include "dispatch/dispatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

using dentaku::controls::TEditModel;

namespace {

// QLineEdit's margins between the frame's contents and the text.
constexpr int kHorizontalMargin = 2;
// Counts in the size hints only; LineRect centres the text vertically whatever the height.
constexpr int kVerticalMargin = 1;
// How much of the text around the caret an input method is shown.
constexpr qsizetype kSurroundingText = 512;
// How far into the text its paragraph direction is looked for.
constexpr qsizetype kDirectionProbe = 4096;

// Qt's interfaces take int while positions are qsizetype: a larger position is capped at INT_MAX
// instead of wrapping to a negative number.
int ToInt(qsizetype value) { return static_cast<int>(std::min<qsizetype>(value, INT_MAX)); }

// Keys that type a character (as QLineEdit accepts them): printable text, or
// a format or private-use character, without Ctrl.
bool IsTyping(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    // Tested before the modifiers, so a format character such as a zero-width joiner is typed even
    // while Ctrl is down.
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Just Ctrl and Ctrl+Shift are refused. Ctrl with Alt passes, since some keyboard layouts
    // produce characters that way.
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse) return true;
    // A character beyond the basic plane arrives as two units, and the first of them is not
    // printable when looked at alone.
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

// The X primary selection: what is selected in the box when another program
// asks, read then rather than copied at every change of the selection.
class SelectionMimeData : public QMimeData {
public:
    explicit SelectionMimeData(const TEdit* edit) : edit_(edit) {}
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mime) const override { return mime == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType) const override {
        // The clipboard owns this object and may keep it longer than the box lives; the QPointer
        // is null by then and the answer is empty.
        if (edit_ == nullptr || mime != QLatin1String("text/plain")) return {};
        return edit_->selectedText();
    }

private:
    // Cleared by Qt when the box is destroyed, which a plain pointer would not be.
    QPointer<const TEdit> edit_;
};

// What assistive technology reads: the text, caret and selection, and the
// editing it may do, all through the box's own operations.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TEditAccessible(TEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The result travels as void*, so the cast must first pick the right base: with several base
    // classes their addresses differ, and a bare this would point the caller at the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Edit()->text();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString& text) override {
        // Goes through ReplaceRange rather than TEdit::setText, so it counts as an edit and
        // textEdited is emitted along with textChanged.
        if (kind == QAccessible::Value) Edit()->ReplaceRange(0, Model().Size(), text);
        else QAccessibleWidget::setText(kind, text);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // There is at most one selection, with index 0; for another index, or with nothing
        // selected, both ends stay 0.
        if (index == 0 && Model().HasSelection()) {
            *start = ToInt(Model().SelectionStart());
            *end = ToInt(Model().SelectionEnd());
        }
    }
    int selectionCount() const override { return Model().HasSelection() ? 1 : 0; }
    // A second selection cannot exist, so adding one replaces the current one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        // The interface gives two ends, the box takes a start and a length. With start 5 and end 3
        // the length is -2, which puts the anchor at 5 and the caret at 3.
        if (index == 0) Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return Model().Text().Mid(start, end); }
    int characterCount() const override { return ToInt(Model().Size()); }
    QRect characterRect(int offset) const override {
        // CharacterRect answers in the box's coordinates and the interface wants the screen's. A
        // character outside the laid-out slice yields an empty rectangle.
        const QRectF r = Edit()->CharacterRect(offset);
        return QRect(Edit()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return ToInt(Edit()->PositionAt(Edit()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override {
        // Each move scrolls the caret into view. Going to the end first and the start second
        // leaves the start visible for certain and as much of the rest as the scrolling allows;
        // the caret stays at the start and a selection is dropped.
        Edit()->setCursorPosition(end);
        Edit()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = std::max(offset, characterCount());
        // No attributes are reported, and the bounds say that this holds for the whole text as one
        // run.
        return {};
    }
    // Characters and words are found near the offset; the default versions
    // would copy the whole text for each question.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        // Around finds the bounds and Range stores them and fetches the text; the before and after
        // variants lean on the same pair.
        const auto [from, to] = Around(offset, type);
        return Range(from, to, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        if (type == QAccessible::CharBoundary)
            return Range(Model().PreviousGrapheme(offset), offset, start, end);
        if (type == QAccessible::WordBoundary) {
            // Only the start of the word at the offset matters here: the word before it is looked
            // up from there, and a start of 0 means there is none.
            const auto [from, to] = Around(offset, type);
            Q_UNUSED(to);
            return from > 0 ? textAtOffset(ToInt(Model().PreviousWord(from)), type, start, end)
                            : Range(0, 0, start, end);
        }
        return Range(0, 0, start, end);  // one line: nothing before it
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        if (type == QAccessible::CharBoundary) {
            // The character at the offset is skipped and the one behind it returned: in "abc" with
            // offset 0 the range is 1 to 2, the "b".
            const qsizetype next = Model().NextGrapheme(offset);
            return Range(next, Model().NextGrapheme(next), start, end);
        }
        if (type == QAccessible::WordBoundary) {
            const auto [from, to] = Around(offset, type);
            Q_UNUSED(from);
            // The end of the current word is where the next lookup begins; at the end of the text
            // the answer is an empty range there.
            return to < Model().Size() ? textAtOffset(ToInt(to), type, start, end)
                                       : Range(Model().Size(), Model().Size(), start, end);
        }
        // With a single line nothing follows it, so the range is empty and sits at the end of the
        // text.
        return Range(Model().Size(), Model().Size(), start, end);
    }

    // Replacing with an empty string takes ReplaceRange's removing branch.
    void deleteText(int start, int end) override { Edit()->ReplaceRange(start, end, {}); }
    // An empty range at the offset makes the replacement a pure insertion.
    void insertText(int offset, const QString& text) override { Edit()->ReplaceRange(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { Edit()->ReplaceRange(start, end, text); }

private:
    // The cast holds because AccessibleFactory creates this object for the class name TEdit only.
    TEdit* Edit() const { return static_cast<TEdit*>(widget()); }
    const TEditModel& Model() const { return Edit()->Model(); }
    std::pair<qsizetype, qsizetype> Around(qsizetype offset, QAccessible::TextBoundaryType type) const {
        if (type == QAccessible::CharBoundary) return {offset, Model().NextGrapheme(offset)};
        if (type == QAccessible::WordBoundary) return Model().WordAt(offset);
        // Any other boundary type is answered with the whole text, whatever the offset.
        return {0, Model().Size()};  // sentence, line, paragraph, all: the one line
    }
    // Mid takes two positions, not a start and a length as QString::mid does. The reported end is
    // never before the start.
    QString Range(qsizetype from, qsizetype to, int* start, int* end) const {
        *start = ToInt(from);
        *end = ToInt(std::max(from, to));
        return Model().Text().Mid(from, to);
    }
};

// Qt passes the class name of the object. Returning null for other classes lets it go on to its
// other factories.
QAccessibleInterface* AccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("TEdit") && object != nullptr && object->isWidgetType())
        return new TEditAccessible(static_cast<TEdit*>(object));
    return nullptr;
}

// Text to drop, as QLineEdit takes it: plain text itself, not what Qt's
// hasText() also counts, a list of URLs without it.
bool HasPlainText(const QMimeData& data) { return data.hasFormat(QStringLiteral("text/plain")); }

} // namespace

TEdit::TEdit(QWidget* parent) : QWidget(parent) {
    // A static local is initialised once, so the factory is installed with the first box and not
    // again for later ones. The comma expression merely gives the initialiser a value.
    static const bool factoryInstalled = (QAccessible::installFactory(&AccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends the widget no input method events.
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
}

TEdit::~TEdit() = default;

// ---- The interface QLineEdit has ------------------------------------------

void TEdit::setText(const QString& text) { SetUtf8Text(dentaku::controls::ToUtf8(text)); }

// Replaces the whole text on behalf of the program: Changed gets false for edited, so textChanged
// may be emitted but textEdited is not.
void TEdit::SetUtf8Text(std::string text) {
    const Before before = Begin();
    QString old;
    // The old text has to be fetched before the model loses it. It is a full copy, so it is made
    // only while assistive technology is listening.
    if (QAccessible::isActive()) old = this->text();
    model_.SetText(std::move(text));
    // Reset before Changed, which scrolls from this position to wherever the model has put the
    // caret.
    firstVisible_ = 0;
    Changed(before, false);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, this->text());
        QAccessible::updateAccessibility(&event);
    }
}

int TEdit::cursorPosition() const { return ToInt(model_.Cursor()); }

void TEdit::setCursorPosition(int position) {
    const Before before = Begin();
    // The false means that the selection is not extended: the anchor goes along with the caret.
    model_.MoveCursor(position, false);
    Changed(before, false);
}

// No selection is reported as -1, since 0 is a valid start.
int TEdit::selectionStart() const { return model_.HasSelection() ? ToInt(model_.SelectionStart()) : -1; }
int TEdit::selectionLength() const { return ToInt(model_.SelectionEnd() - model_.SelectionStart()); }

void TEdit::setSelection(int start, int length) {
    const Before before = Begin();
    // start is widened before the addition, so the sum cannot overflow int. The first argument
    // becomes the anchor and the second the caret, so a negative length selects backwards.
    model_.SetSelection(start, qsizetype{start} + length);
    Changed(before, false);
}

void TEdit::selectAll() {
    const Before before = Begin();
    model_.SelectAll();
    Changed(before, false);
}

void TEdit::deselect() {
    const Before before = Begin();
    model_.Deselect();
    Changed(before, false);
}

void TEdit::home(bool mark) {
    const Before before = Begin();
    // With mark set the anchor stays where it is and the text between it and the start is
    // selected.
    model_.MoveCursor(0, mark);
    Changed(before, false);
}

void TEdit::end(bool mark) {
    const Before before = Begin();
    model_.MoveCursor(model_.Size(), mark);
    Changed(before, false);
}

void TEdit::insert(const QString& text) {
    const Before before = Begin();
    model_.Insert(QStringView(text));
    Changed(before, true);
}

// Replaces the text between two positions by selecting it and then typing over or removing it, so
// the caller's earlier selection is lost. Equal positions give a pure insertion. The editing calls
// of assistive technology all come through here.
void TEdit::ReplaceRange(qsizetype from, qsizetype to, const QString& text) {
    const Before before = Begin();
    model_.SetSelection(from, to);
    if (text.isEmpty()) model_.RemoveSelection();
    else model_.Insert(QStringView(text));
    Changed(before, true);
}

void TEdit::clear() { SetUtf8Text({}); }

void TEdit::undo() {
    const Before before = Begin();
    // Passed on as an edit, but Changed emits the text signals only if the model's revision moved.
    model_.Undo();
    Changed(before, true);
}

void TEdit::redo() {
    const Before before = Begin();
    model_.Redo();
    Changed(before, true);
}

void TEdit::copy() const {
    // With nothing selected the clipboard keeps what it holds.
    if (model_.HasSelection()) QGuiApplication::clipboard()->setText(model_.SelectedText());
}

void TEdit::cut() {
    if (!model_.HasSelection()) return;
    // Copied first, since the selected text is no longer in the model after the removal.
    copy();
    const Before before = Begin();
    model_.RemoveSelection();
    Changed(before, true);
}

void TEdit::paste() { PasteFrom(QClipboard::Clipboard); }

// Another program's text comes from the platform's reader as UTF-8, without
// Qt's UTF-16 copy of it, kept as it is when well-formed, by a transfer that
// runs on the event loop; where there is no reader or no owner, and for the
// program's own text, Qt's clipboard gives it, as a QString that lasts only
// until it is encoded.
void TEdit::PasteFrom(int mode) {
    using namespace dentaku::controls;
    pasting_.reset();  // a new paste replaces one under way
    // Megabytes may not fit in memory: the failure is reported here, not
    // unwound through Qt's delivery of the key or the click.
    Dispatch(this, [&] {
        const auto clipboardMode = static_cast<QClipboard::Mode>(mode);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Where the text was asked for, noted before the transfer starts. InsertPasted compares
        // the revision and puts the text at this caret and anchor, even if they have moved since.
        const PastePlace place{model_.Revision(), model_.Cursor(), model_.Anchor()};
        const bool own = clipboardMode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
        if (SelectionReader* const reader = InstalledSelectionReader(); reader != nullptr && !own) {
            const Selection which = clipboardMode == QClipboard::Selection ? Selection::Primary : Selection::Clipboard;
            // The callback can run long after this function has returned, so place is captured by
            // value. The box holds the transfer in pasting_ for as long as it is under way.
            pasting_ = reader->Start(which, kGrowthRoom, [this, place](ReceivedSelection received) {
                Received(std::move(received), place);
            });
            // A reader that could not start gives null, and the paste goes on through Qt's
            // clipboard below.
            if (pasting_ != nullptr) return;
        }
        InsertPasted(ToUtf8(clipboard->text(clipboardMode)), place);
    });
}

void TEdit::Received(dentaku::controls::ReceivedSelection received, const PastePlace& place) {
    using End = dentaku::controls::ReceivedSelection::End;
    // Reported by the transfer itself, which is discarded once it returns.
    if (pasting_ != nullptr) pasting_.release()->deleteLater();
    // The callback comes from the event loop, outside the Dispatch that began the paste, so it
    // needs one of its own for whatever is thrown below.
    Dispatch(this, [&] {
        std::string text;
        switch (received.end) {
        case End::Nothing:
            // Leaves the lambda before InsertPasted, so a selection that was to be replaced stays
            // as it is.
            return;
        case End::OutOfMemory:
            // Memory that ran out during the transfer is reported in the same way as memory that
            // runs out here.
            throw std::bad_alloc();
        case End::Text:
            text = dentaku::controls::FromReceivedUtf8(std::move(received.bytes));
            break;
        }
        InsertPasted(std::move(text), place);
    });
}

// Text that arrives after the entry's text was changed is dropped rather
// than put where the caret was: that place may now split what the user
// typed since, and the edit made after the paste is the user's later word.
// A caret or selection merely moved meanwhile does not count: the text goes
// where it was asked for, replacing what was selected then.
void TEdit::InsertPasted(std::string text, const PastePlace& place) {
    if (model_.Revision() != place.revision) return;
    dentaku::controls::KeepFirstLine(text);
    // Empty text with nothing selected would change nothing. If something was selected, the paste
    // goes on and replaces it with nothing.
    if (text.empty() && place.cursor == place.anchor) return;
    const Before before = Begin();
    // Anchor first, caret second, as they stood when the paste was asked for: the text to replace
    // is selected again before Insert writes over it.
    model_.SetSelection(place.anchor, place.cursor);
    model_.Insert(std::move(text));
    Changed(before, true);
}

void TEdit::CopyToSelection() const {
    // Offers a SelectionMimeData instead of the text itself; the clipboard takes ownership of it.
    // With nothing selected, or on a platform without a primary selection, the earlier contents
    // are left alone.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (model_.HasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(new SelectionMimeData(this), QClipboard::Selection);
}

// ---- After every change -----------------------------------------------------

TEdit::Before TEdit::Begin() {
    // Must run before the model is touched: it decides whether the coming changes are noted for
    // AnnounceTextChanges, and its snapshot is what Changed measures against.
    model_.NoteChanges(QAccessible::isActive());
    return {model_.Revision(), model_.Cursor(), model_.Anchor()};
}

// Finishes an operation that Begin opened. Scrolling comes first because the caret rectangle used
// by the blinking and by the input method depends on which part is in view. With Tell::Later the
// caret news is not announced here but returned, and the caller has to pass it to TellCaretNews.
TEdit::CaretNews TEdit::Changed(const Before& before, bool edited, Tell tell) {
    ScrollToCursor();
    update();
    if (hasFocus()) StartBlink();
    updateMicroFocus();

    // Comparing revisions shows whether the text changed without comparing the texts themselves.
    const bool textChanged = before.revision != model_.Revision();
    if (textChanged) {
        AnnounceTextChanges();
        // text() builds a QString of the whole text, which is wasted on a long entry when nothing
        // is connected to the signal.
        if (isSignalConnected(QMetaMethod::fromSignal(&TEdit::textChanged))) emit this->textChanged(text());
        if (edited && isSignalConnected(QMetaMethod::fromSignal(&TEdit::textEdited))) emit textEdited(text());
    }
    CaretNews news;
    news.moved = before.cursor != model_.Cursor();
    // Counts as changed if there was a selection before or is one now, and either end moved. A
    // bare caret going from 2 to 3 gives false; the same move with the anchor left at 2 gives
    // true.
    news.selectionChanged = (before.cursor != before.anchor || model_.HasSelection()) &&
                            (news.moved || before.anchor != model_.Anchor());
    news.cursor = cursorPosition();
    news.selectionStart = ToInt(model_.SelectionStart());
    news.selectionEnd = ToInt(model_.SelectionEnd());
    if (tell == Tell::Now) TellCaretNews(news);
    if (news.moved) emit cursorPositionChanged(ToInt(before.cursor), cursorPosition());
    if (news.selectionChanged) emit selectionChanged();
    return news;
}

void TEdit::TellCaretNews(const CaretNews& news) {
    // Asked again here because focusInEvent queues this call, and assistive technology may have
    // been switched off in between.
    if (!QAccessible::isActive()) return;
    if (news.moved) {
        QAccessibleTextCursorEvent event(this, news.cursor);
        QAccessible::updateAccessibility(&event);
    }
    if (news.selectionChanged) {
        QAccessibleTextSelectionEvent event(this, news.selectionStart, news.selectionEnd);
        QAccessible::updateAccessibility(&event);
    }
}

void TEdit::AnnounceTextChanges() {
    // The notes are fetched even if nobody is listening any more; in that case they are dropped
    // unannounced.
    std::vector<TEditModel::Noted> notes = model_.TakeNotes();
    if (!QAccessible::isActive()) return;
    for (const TEditModel::Noted& note : notes) {
        if (note.insertion) {
            QAccessibleTextInsertEvent event(this, ToInt(note.at), model_.Text().Mid(note.at, note.at + note.length));
            QAccessible::updateAccessibility(&event);
        } else {
            // Inserted text can be read from the model, but removed text is no longer there, so
            // the note carries its own copy.
            QAccessibleTextRemoveEvent event(this, ToInt(note.at),
                                             dentaku::controls::ToQString(note.removed));
            QAccessible::updateAccessibility(&event);
        }
    }
}

// ---- Layout of the part in view ---------------------------------------------

void TEdit::InitStyleOption(QStyleOptionFrame* option) const {
    // Painting, LineRect and the size hints all start from this option, so the frame that is
    // measured is the one that is drawn.
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect TEdit::LineRect() const {
    QStyleOptionFrame option;
    InitStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int height = fontMetrics().height();
    // Centres the line in the contents, rounding a half pixel downwards on the screen: contents at
    // y 3 with height 20 and a font height of 15 give 3 + 6 / 2 = 6.
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    // In a very narrow box the width can drop to zero or below, which is why callers that lay out
    // text raise it to at least 1.
    return QRect(contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin, height);
}

bool TEdit::RightToLeft() const { return CurrentSlice().rightToLeft; }

// Returns the layout of the text from firstVisible_ on, rebuilding it when the text, the start or
// the width has changed. Font, style and composition formats are not part of that check, so
// whoever changes them must call InvalidateSlice. The reference points at slice_ itself: after a
// change of firstVisible_ or of the text, a further call replaces what it refers to.
const TEdit::Slice& TEdit::CurrentSlice() const {
    const int width = std::max(1, LineRect().width());
    if (slice_.valid && slice_.revision == model_.Revision() && slice_.start == firstVisible_ && slice_.width == width)
        return slice_;
    const qsizetype size = model_.Size();
    Slice slice;
    // The text may have become shorter since firstVisible_ was set.
    slice.start = std::min(firstVisible_, size);
    slice.revision = model_.Revision();
    slice.width = width;
    // A text that starts with a right-to-left letter reads from the right,
    // as QLineEdit shows it.
    slice.rightToLeft = model_.Text().Mid(0, kDirectionProbe).isRightToLeft();
    const QString& preedit = model_.Preedit();
    // One character a pixel fills the box with any font; more are taken
    // while the line comes out too short (marks, zero widths).
    for (qsizetype count = width + 16;; count *= 4) {
        // A box 200 pixels wide starts with 216 characters; if they come out too short it tries
        // 864, then 3456, each time from the same start.
        slice.end = std::min(size, slice.start + count);
        // A surrogate pair is one sequence in UTF-8, so its two halves share a byte offset. The
        // end is at least 17 here, as width is at least 1, so looking one position back is valid.
        if (slice.end < size && model_.Text().ByteOffset(slice.end) == model_.Text().ByteOffset(slice.end - 1))
            ++slice.end;  // not between the halves of a pair
        QString text = model_.Text().Mid(slice.start, slice.end);
        // Set anew on each pass, as a longer slice may contain the caret when the shorter one did
        // not. The value -1 says that no composition lies in the slice.
        slice.preeditAt = -1;
        slice.preeditLength = 0;
        QList<QTextLayout::FormatRange> formats;
        if (!preedit.isEmpty() && model_.Cursor() >= slice.start && model_.Cursor() <= slice.end) {
            slice.preeditAt = model_.Cursor() - slice.start;
            slice.preeditLength = preedit.size();
            // The composition goes into this copy for display only; the model's text does not
            // contain it. From here on, layout indexes behind the caret are shifted by its length.
            text.insert(slice.preeditAt, preedit);
            if (preeditFormats_.isEmpty()) {
                // An input method that gives no formats: the composition
                // is told from the text by an underline.
                QTextCharFormat underline;
                underline.setFontUnderline(true);
                formats.append({static_cast<int>(slice.preeditAt), static_cast<int>(slice.preeditLength), underline});
            }
            for (QTextLayout::FormatRange range : preeditFormats_) {
                // The formats are counted from the start of the composition, the layout's from the
                // start of the slice.
                range.start += static_cast<int>(slice.preeditAt);
                formats.append(range);
            }
        }
        slice.layout = std::make_unique<QTextLayout>(text, font(), const_cast<TEdit*>(this));
        QTextOption option;
        option.setTextDirection(slice.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Without this flag, spaces at the end would not count towards the line's natural width.
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        slice.layout->setTextOption(option);
        slice.layout->setFormats(formats);
        slice.layout->setCacheEnabled(true);
        slice.layout->beginLayout();
        // A single line is created and no width is set for it, so the text does not wrap.
        QTextLine line = slice.layout->createLine();
        if (line.isValid()) line.setPosition(QPointF(0, 0));
        slice.layout->endLayout();
        const qreal natural = line.isValid() ? line.naturalTextWidth() : 0;
        // Enough once the text has ended or the line runs more than 64 pixels past the box. The
        // limit on count ends the search in a long text whose characters take up hardly any width.
        if (slice.end >= size || natural > width + 64 || count > (1 << 20)) break;
    }
    slice.valid = true;
    // Stored only when complete: an exception while building leaves the earlier slice in place.
    slice_ = std::move(slice);
    return slice_;
}

// Turns a position in the text into an index in the layout, clamping it to the slice. With the
// slice starting at 100 and a composition of 3 at index 5, position 105 gives 5, the composition's
// start, and 106 gives 6 + 3 = 9.
qsizetype TEdit::LayoutIndex(const Slice& slice, qsizetype position) const {
    const qsizetype index = std::clamp(position, slice.start, slice.end) - slice.start;
    return slice.preeditAt >= 0 && index > slice.preeditAt ? index + slice.preeditLength : index;
}

// The way back from LayoutIndex. With a composition of 3 at index 5 and the slice at 100, index 9
// gives position 106, while index 7, inside the composition, falls back to 105, the caret's place.
qsizetype TEdit::TextPosition(const Slice& slice, qsizetype index) const {
    if (slice.preeditAt >= 0 && index > slice.preeditAt)
        index = std::max(slice.preeditAt, index - slice.preeditLength);
    return slice.start + index;
}

QPointF TEdit::Origin(const Slice& slice) const {
    const QRect line = LineRect();
    const QTextLine text = slice.layout->lineAt(0);
    // Distances are taken from where index 0 is drawn, which in right-to-left text is the right
    // end of the line.
    const qreal startX = text.isValid() ? text.cursorToX(0) : 0;
    // The first visible character at the edge the text starts from.
    const qreal x = slice.rightToLeft ? line.right() + 1 - startX + preeditScroll_ : line.left() - startX - preeditScroll_;
    return QPointF(x, line.top());
}

// Finds how far before position the view may start so that the text between them takes no more
// than width. It steps by the layout's cursor positions, so a character made of several units is
// not split. With characters of 10 pixels, position 20 and width 35, three steps fit and the
// result is 17.
qsizetype TEdit::BackOff(qsizetype position, qreal width) const {
    // Only about as many characters as the box has pixels are laid out, so the cost does not grow
    // with the text.
    const qsizetype from = std::max<qsizetype>(0, position - (LineRect().width() + 16));
    const QString text = model_.Text().Mid(from, position);
    QTextLayout layout(text, font(), const_cast<TEdit*>(this));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return position;
    const qreal end = line.cursorToX(static_cast<int>(text.size()));
    int best = static_cast<int>(text.size());
    // previousCursorPosition returns the same index when it can go no further, and that ends the
    // loop.
    for (int i = layout.previousCursorPosition(best); i < best; i = layout.previousCursorPosition(i)) {
        if (std::abs(end - line.cursorToX(i)) > width) break;
        best = i;
        if (i == 0) break;
    }
    return from + best;
}

void TEdit::ScrollToCursor() {
    // The text goes first: the composition's scroll is measured within the slice that this step
    // settles on.
    ScrollTextToCursor();
    ScrollPreeditToCursor();
}

// Shifts the line by pixels so that the caret inside a composition stays visible. firstVisible_
// cannot do this, as it counts characters of the model's text and the composition is not among
// them.
void TEdit::ScrollPreeditToCursor() {
    const Slice& slice = CurrentSlice();
    const QTextLine line = slice.layout->lineAt(0);
    // The scroll is counted from the slice's start: a new start, a new count.
    if (slice.preeditAt < 0 || !line.isValid() || slice.start != preeditScrollFrom_) preeditScroll_ = 0;
    preeditScrollFrom_ = slice.start;
    if (slice.preeditAt < 0 || !line.isValid()) return;
    const qreal startX = line.cursorToX(0);
    // The absolute value makes this the distance from the starting edge, so one calculation serves
    // both reading directions.
    const qreal caret = std::abs(line.cursorToX(static_cast<int>(slice.preeditAt + model_.PreeditCursor())) - startX);
    const qreal cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    preeditScroll_ = std::round(dentaku::controls::ScrollToShow(preeditScroll_, caret, cursorWidth,
                                                                std::max(1, LineRect().width()),
                                                                line.naturalTextWidth()));
}

// Picks firstVisible_ so that the caret is in view: back if the caret lies before it, forward if
// the caret lies past the far edge, and back again if the end of the text would leave the box
// partly empty. Otherwise the view stays where it is.
void TEdit::ScrollTextToCursor() {
    const qsizetype size = model_.Size();
    const qreal width = std::max(1, LineRect().width());
    const qsizetype caret = model_.Cursor();
    // A deletion may have left the old start beyond the end of the text.
    firstVisible_ = std::clamp<qsizetype>(firstVisible_, 0, size);
    if (caret < firstVisible_) {
        // Back past the left edge: a third of the box comes into view.
        firstVisible_ = BackOff(caret, width / 3);
        return;
    }
    const Slice& slice = CurrentSlice();
    const QTextLine line = slice.layout->lineAt(0);
    const qreal startX = line.isValid() ? line.cursorToX(0) : 0;
    const auto offset = [&](qsizetype index) {
        return line.isValid() ? std::abs(line.cursorToX(static_cast<int>(index)) - startX) : 0.0;
    };
    // The composition's width is taken off the room given to BackOff, so that it fits in behind
    // the text before the caret.
    const qreal preeditWidth = model_.Preedit().isEmpty() ? 0 : fontMetrics().horizontalAdvance(model_.Preedit());
    const qreal cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    // The slice's end is tested first because LayoutIndex would clamp a caret beyond it and
    // measure the wrong place.
    if (caret > slice.end || offset(LayoutIndex(slice, caret) + model_.PreeditCursor()) + cursorWidth > width) {
        // Past the right edge: the caret comes to it.
        firstVisible_ = BackOff(caret, std::max<qreal>(0, width - cursorWidth - preeditWidth));
        return;
    }
    // Happens after deleting at the end or widening the box. The min below lets this step move the
    // view back but never forward.
    if (firstVisible_ > 0 && slice.end == size && offset(LayoutIndex(slice, size)) + cursorWidth < width) {
        // The end of the text leaves room: scroll back to fill the box.
        firstVisible_ = std::min(firstVisible_, BackOff(size, width - cursorWidth - preeditWidth));
    }
}

QRect TEdit::CursorRect() const { return CaretRect(model_.Cursor(), model_.PreeditCursor()); }

QRect TEdit::CaretRect(qsizetype position, qsizetype preeditOffset) const {
    const Slice& slice = CurrentSlice();
    const QRect lineRect = LineRect();
    const QTextLine line = slice.layout->lineAt(0);
    // preeditOffset goes on into the composition from the text position. It is meaningful for the
    // model's own caret; the anchor and the drop caret are asked for with 0.
    const qreal x = line.isValid() ? line.cursorToX(static_cast<int>(LayoutIndex(slice, position) + preeditOffset)) : 0;
    const int cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(static_cast<int>(std::floor(Origin(slice).x() + x)), lineRect.top(), cursorWidth, lineRect.height());
}

QRectF TEdit::CharacterRect(qsizetype position) const {
    const Slice& slice = CurrentSlice();
    // Characters outside the slice have no place in the layout and get an empty rectangle.
    // CharacterAt relies on this, as no point lies within it.
    if (position < slice.start || position >= slice.end) return {};
    const QTextLine line = slice.layout->lineAt(0);
    if (!line.isValid()) return {};
    const auto index = static_cast<int>(LayoutIndex(slice, position));
    const qreal x1 = line.cursorToX(index);
    // The next cursor position lies behind the whole character, combining marks included. In
    // right-to-left text x2 is left of x1, hence the min and abs below.
    const qreal x2 = line.cursorToX(slice.layout->nextCursorPosition(index));
    const QPointF origin = Origin(slice);
    return QRectF(origin.x() + std::min(x1, x2), origin.y(), std::abs(x2 - x1), line.height());
}

// Gives the gap between characters nearest to the point, for placing the caret. The slice runs on
// beyond the box's edge when there is more text, so a point outside the box can give a position
// out of view; selecting with the mouse then scrolls there.
qsizetype TEdit::PositionAt(QPointF point) const {
    const Slice& slice = CurrentSlice();
    const QTextLine line = slice.layout->lineAt(0);
    if (!line.isValid()) return slice.start;
    const int index = line.xToCursor(point.x() - Origin(slice).x(), QTextLine::CursorBetweenCharacters);
    return std::clamp<qsizetype>(TextPosition(slice, index), 0, model_.Size());
}

// Gives the character under the point, or -1 if there is none. Only the horizontal position
// counts.
qsizetype TEdit::CharacterAt(QPointF point) const {
    const Slice& slice = CurrentSlice();
    const QTextLine line = slice.layout->lineAt(0);
    if (!line.isValid()) return -1;
    const int index = line.xToCursor(point.x() - Origin(slice).x(), QTextLine::CursorOnCharacter);
    const qsizetype position = TextPosition(slice, index);
    // xToCursor names the nearest character even for a point far beyond the text, so the
    // character's own rectangle decides.
    const QRectF character = CharacterRect(position);
    return point.x() >= character.left() && point.x() < character.right() ? position : -1;
}

QSize TEdit::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionFrame option;
    InitStyleOption(&option);
    // Room for 17 letters x: at 7 pixels each that is 119 + 4 = 123 pixels, to which the style
    // adds its frame.
    const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                     metrics.height() + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

QSize TEdit::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionFrame option;
    InitStyleOption(&option);
    // The smallest useful box shows one character, taken as the widest in the font.
    const QSize text(metrics.maxWidth() + 2 * kHorizontalMargin, metrics.height() + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

// ---- Painting -----------------------------------------------------------------

void TEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame panel;
    InitStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // The slice is usually longer than the box is wide, and without the clip it would be drawn
    // across the frame.
    painter.setClipRect(contents);
    const Slice& slice = CurrentSlice();
    const QPointF origin = Origin(slice);
    QList<QTextLayout::FormatRange> selections;
    // The selection is shown only while the box has the focus.
    if (hasFocus() && model_.HasSelection()) {
        // The selection may reach far outside the slice, so it is cut to it; if nothing is left,
        // nothing is highlighted.
        const qsizetype from = std::max(model_.SelectionStart(), slice.start);
        const qsizetype to = std::min(model_.SelectionEnd(), slice.end);
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(LayoutIndex(slice, from));
            // Both ends go through LayoutIndex, and the length is taken between layout indexes
            // rather than text positions.
            range.length = static_cast<int>(LayoutIndex(slice, to)) - range.start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    painter.setPen(palette().color(QPalette::Text));
    slice.layout->draw(&painter, origin, selections, contents);
    const int cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    if (dropCaret_ >= 0) {
        // Over a drag the caret shows where the text would go, focus or not.
        slice.layout->drawCursor(&painter, origin, static_cast<int>(LayoutIndex(slice, dropCaret_)), cursorWidth);
    } else if (hasFocus() && cursorShown_ && !(preeditCursorHidden_ && !model_.Preedit().isEmpty()) &&
               model_.Cursor() >= slice.start && model_.Cursor() <= slice.end) {
        slice.layout->drawCursor(&painter, origin,
                                 static_cast<int>(LayoutIndex(slice, model_.Cursor()) + model_.PreeditCursor()),
                                 cursorWidth);
    }
}

// Shows the caret at once and starts the blink period afresh, so that it stays visible while the
// user types or moves it. The flash time covers on and off together: 1000 ms toggles every 500.
// Below 2 there is no blinking and the caret stays on.
void TEdit::StartBlink() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    cursorShown_ = true;
    if (flash >= 2) blink_.start(flash / 2, this);
    else blink_.stop();
    UpdateCursorArea();
}

// Two pixels more on either side, since the drawn caret need not fall exactly on the rounded
// rectangle.
void TEdit::UpdateCursorArea() { update(CursorRect().adjusted(-2, 0, 2, 0)); }

void TEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        cursorShown_ = !cursorShown_;
        UpdateCursorArea();
    } else if (event->timerId() == tripleClick_.timerId()) {
        // A basic timer keeps firing until it is stopped. Once this one is stopped, the next press
        // is an ordinary one again.
        tripleClick_.stop();
    } else if (event->timerId() == dragStart_.timerId()) {
        // The button was held on the selection long enough without moving: that starts the drag
        // too.
        Dispatch(this, [this] { StartDrag(); });
    } else {
        QWidget::timerEvent(event);
    }
}

// ---- Keyboard -----------------------------------------------------------------

bool TEdit::HandleKey(QKeyEvent* event) {
    // Applies one key to the model and returns whether it was the box's. Begin and Changed around
    // it belong to keyPressEvent, while cut and PasteFrom do their own. The standard key sequences
    // are tried before typing, and a false return means that the model was not touched.
    const qsizetype caret = model_.Cursor();
    // The next-character and next-word keys mean rightwards on the screen, which in right-to-left
    // text is backwards; so the direction is flipped for the calls below.
    const bool rtl = RightToLeft();
    const auto matches = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    const auto stepChar = [&](bool forward, bool mark) {
        // Without marking, a step first closes the selection at the side it heads for: from a
        // selection of 2 to 5, forward gives 5 and backward gives 2.
        if (model_.HasSelection() && !mark) {
            model_.MoveCursor(forward ? model_.SelectionEnd() : model_.SelectionStart(), false);
        } else {
            model_.MoveCursor(forward ? model_.NextGrapheme(caret) : model_.PreviousGrapheme(caret), mark);
        }
    };
    const auto stepWord = [&](bool forward, bool mark) {
        // Unlike a step by character, this starts from the caret even when there is a selection.
        model_.MoveCursor(forward ? model_.NextWord(caret) : model_.PreviousWord(caret), mark);
    };

    if (matches(QKeySequence::Undo)) model_.Undo();
    else if (matches(QKeySequence::Redo)) model_.Redo();
    else if (matches(QKeySequence::SelectAll)) {
        model_.SelectAll();
        // keyPressEvent fills the primary selection only when Shift is down, so it is done here
        // for this key.
        CopyToSelection();
    } else if (matches(QKeySequence::Copy)) copy();
    else if (matches(QKeySequence::Paste)) {
        PasteFrom(QClipboard::Clipboard);
        return true;
    } else if (matches(QKeySequence::Cut)) {
        cut();
        return true;
    } else if (matches(QKeySequence::MoveToStartOfLine) || matches(QKeySequence::MoveToStartOfBlock) ||
               matches(QKeySequence::MoveToStartOfDocument)) {
        model_.MoveCursor(0, false);
    } else if (matches(QKeySequence::MoveToEndOfLine) || matches(QKeySequence::MoveToEndOfBlock) ||
               matches(QKeySequence::MoveToEndOfDocument)) {
        model_.MoveCursor(model_.Size(), false);
    } else if (matches(QKeySequence::SelectStartOfLine) || matches(QKeySequence::SelectStartOfBlock) ||
               matches(QKeySequence::SelectStartOfDocument)) {
        model_.MoveCursor(0, true);
    } else if (matches(QKeySequence::SelectEndOfLine) || matches(QKeySequence::SelectEndOfBlock) ||
               matches(QKeySequence::SelectEndOfDocument)) {
        model_.MoveCursor(model_.Size(), true);
    } else if (matches(QKeySequence::MoveToNextChar)) stepChar(!rtl, false);
    else if (matches(QKeySequence::MoveToPreviousChar)) stepChar(rtl, false);
    else if (matches(QKeySequence::SelectNextChar)) stepChar(!rtl, true);
    else if (matches(QKeySequence::SelectPreviousChar)) stepChar(rtl, true);
    else if (matches(QKeySequence::MoveToNextWord)) stepWord(!rtl, false);
    else if (matches(QKeySequence::MoveToPreviousWord)) stepWord(rtl, false);
    else if (matches(QKeySequence::SelectNextWord)) stepWord(!rtl, true);
    else if (matches(QKeySequence::SelectPreviousWord)) stepWord(rtl, true);
    else if (matches(QKeySequence::Delete)) model_.Delete();
    else if (matches(QKeySequence::DeleteEndOfWord)) {
        // With a selection the word keys delete just that and not a word as well.
        if (model_.HasSelection()) model_.RemoveSelection();
        else model_.Remove(caret, model_.NextWord(caret));
    } else if (matches(QKeySequence::DeleteStartOfWord)) {
        if (model_.HasSelection()) model_.RemoveSelection();
        else model_.Remove(model_.PreviousWord(caret), caret);
    } else if (matches(QKeySequence::DeleteEndOfLine)) {
        model_.Remove(caret, model_.Size());
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        // Shift and the keypad flag make no difference to Backspace; with another modifier it
        // comes here only if no standard sequence above matched.
        model_.Backspace();
    } else if (IsTyping(event)) {
        // The true marks text entered through the keyboard or an input method; the other
        // insertions in the box leave it out.
        model_.Insert(QStringView(event->text()), true);
    } else {
        return false;
    }
    return true;
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    const Before before = Begin();
    if (!HandleKey(event)) {
        event->ignore();  // Enter, Esc, Tab and the like go on to the window
        return;
    }
    event->accept();
    // Worked out before Changed, because its signals may run code that alters the selection.
    const bool selecting = model_.HasSelection() && (before.cursor != model_.Cursor() || before.anchor != model_.Anchor());
    Changed(before, true);
    // Selecting with Shift and a key offers the text as the primary selection, as selecting with
    // the mouse does.
    if (selecting && (event->modifiers() & Qt::ShiftModifier)) CopyToSelection();
}

bool TEdit::event(QEvent* event) {
    // The box's own keys are not taken as shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTyping(key) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right) {
            // Accepting the override makes Qt deliver the key as a normal key press instead of
            // triggering a shortcut that uses the same key.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- Input methods ------------------------------------------------------------

void TEdit::inputMethodEvent(QInputMethodEvent* event) {
    const Before before = Begin();
    const QString& commit = event->commitString();
    const QString& preedit = event->preeditString();
    // As QLineEdit takes an event: text coming in replaces the selection;
    // the replacement is counted from the caret, which keeps its place in
    // the text when nothing is committed; then the attributes.
    if ((!commit.isEmpty() || preedit != model_.Preedit() || event->replacementLength() > 0) &&
        model_.HasSelection())
        model_.RemoveSelection();
    const qsizetype caret = model_.Cursor();
    // replacementStart is relative to the caret and may be negative; the clamp keeps the start
    // inside the text.
    const qsizetype from = std::clamp<qsizetype>(caret + event->replacementStart(), 0, model_.Size());
    qsizetype after = caret;
    if (event->replacementStart() <= 0)
        after += commit.size() - std::min<qsizetype>(-qsizetype{event->replacementStart()}, event->replacementLength());
    if (event->replacementLength() > 0) model_.Remove(from, from + event->replacementLength());
    if (!commit.isEmpty()) {
        // The replaced text is already gone, so the committed text goes in exactly where that
        // began.
        if (model_.Cursor() != from) model_.MoveCursor(from, false);
        model_.Insert(QStringView(commit), true);
    } else if (model_.Cursor() != after) {
        model_.MoveCursor(after, false);
    }

    // Unless a Cursor attribute says otherwise, the caret is shown at the end of the composition.
    qsizetype preeditCursor = preedit.size();
    preeditCursorHidden_ = false;
    // An event describes the composition in full, so formats from the previous one must not
    // remain.
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        switch (attribute.type) {
        case QInputMethodEvent::Selection: {
            // In the text, not the preedit.
            const qsizetype cursor = qsizetype{attribute.start} + attribute.length;
            // The end of the range becomes the caret, so a negative length selects backwards and a
            // length of 0 just places the caret.
            model_.SetSelection(attribute.length != 0 ? attribute.start : cursor, cursor);
            break;
        }
        case QInputMethodEvent::Cursor:
            preeditCursor = attribute.start;
            // In this attribute a length of 0 asks for the caret not to be drawn.
            preeditCursorHidden_ = attribute.length == 0;
            break;
        case QInputMethodEvent::TextFormat: {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            const qsizetype start = std::clamp<qsizetype>(attribute.start, 0, preedit.size());
            // Cut to the composition: with 4 characters, a format from 3 with length 5 covers 3 to
            // 4. Since end is never before start, a range lying outside comes out empty and is
            // skipped.
            const qsizetype end = std::clamp<qsizetype>(qsizetype{attribute.start} + attribute.length, start, preedit.size());
            if (format.isValid() && end > start)
                preeditFormats_.append({static_cast<int>(start), static_cast<int>(end - start), format});
            break;
        }
        default: break;
        }
    }
    // Also called with an empty string when a composition ends, to take the old one away; a plain
    // commit with none before or after skips it.
    if (!preedit.isEmpty() || !model_.Preedit().isEmpty()) model_.SetPreedit(preedit, preeditCursor);
    InvalidateSlice();  // the formats may change alone
    // Composing alone is not reported as an edit; a commit or a replacement is.
    Changed(before, !commit.isEmpty() || event->replacementLength() > 0);
    event->accept();
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The input method sees the text near the caret, not all of it.
    const qsizetype caret = model_.Cursor();
    // The text and the positions in the answers are counted from this point, so they must share
    // it: with the caret at 1000 the text starts at 488 and the caret is reported as 512.
    const qsizetype from = std::max<qsizetype>(0, caret - kSurroundingText);
    const qsizetype to = std::min(model_.Size(), caret + kSurroundingText);
    // An anchor farther away than the window is reported at the window's edge.
    const auto local = [&](qsizetype position) { return ToInt(std::clamp(position, from, to) - from); };
    switch (query) {
    case Qt::ImEnabled: return isEnabled();
    case Qt::ImCursorRectangle: return CursorRect();
    case Qt::ImAnchorRectangle: return model_.HasSelection() ? CaretRect(model_.Anchor(), 0) : CursorRect();
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return local(caret);
    case Qt::ImAnchorPosition: return local(model_.Anchor());
    case Qt::ImSurroundingText: return model_.Text().Mid(from, to);
    case Qt::ImCurrentSelection:
        return model_.Text().Mid(std::clamp(model_.SelectionStart(), from, to), std::clamp(model_.SelectionEnd(), from, to));
    // Counted from the start of the whole text, unlike ImCursorPosition.
    case Qt::ImAbsolutePosition: return ToInt(caret);
    case Qt::ImTextBeforeCursor: return model_.Text().Mid(from, caret);
    case Qt::ImTextAfterCursor: return model_.Text().Mid(caret, to);
    case Qt::ImReadOnly: return false;
    case Qt::ImHints: return QVariant(static_cast<int>(inputMethodHints()));
    default: return QWidget::inputMethodQuery(query);
    }
}

// ---- Mouse --------------------------------------------------------------------

void TEdit::mousePressEvent(QMouseEvent* event) {
    const Before before = Begin();
    if (event->button() == Qt::LeftButton) {
        if (tripleClick_.isActive() &&
            (event->position().toPoint() - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            // A press soon after a double click and close to it is the third click. Stopping the
            // timer makes a fourth one ordinary again.
            tripleClick_.stop();
            model_.SelectAll();
            CopyToSelection();
        } else if (const qsizetype at = CharacterAt(event->position());
                   !(event->modifiers() & Qt::ShiftModifier) && model_.HasSelection() &&
                   at >= model_.SelectionStart() && at < model_.SelectionEnd()) {
            // A press on the selection may start dragging it.
            dragStart_.start(QApplication::startDragTime(), this);
            // Caret and selection are left alone and selecting_ is not set, so moving the mouse
            // now cannot extend the selection.
            dragStartAt_ = event->position().toPoint();
        } else {
            // With Shift the anchor stays, so the selection stretches to the point clicked.
            model_.MoveCursor(PositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
            selecting_ = true;
        }
        Changed(before, false);
        event->accept();
        return;
    }
    // Presses of other buttons are left to the parent; the middle button does its work on release.
    event->ignore();
}

void TEdit::mouseMoveEvent(QMouseEvent* event) {
    if (dragStart_.isActive() && (event->buttons() & Qt::LeftButton)) {
        // Small movements of the hand are not a drag: the pointer must first go farther than Qt's
        // drag distance.
        if ((event->position().toPoint() - dragStartAt_).manhattanLength() > QApplication::startDragDistance())
            StartDrag();
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    const Before before = Begin();
    // The anchor stays where the press put it. A point beyond the box's edge makes Changed scroll
    // further along the text.
    model_.MoveCursor(PositionAt(event->position()), true);
    Changed(before, false);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragStart_.isActive()) {
        // Pressed on the selection and let go without dragging: the caret
        // goes where it was pressed.
        dragStart_.stop();
        const Before before = Begin();
        model_.MoveCursor(PositionAt(event->position()), false);
        Changed(before, false);
    } else if (event->button() == Qt::LeftButton) {
        // The primary selection is offered once, at the end, rather than at each movement of the
        // mouse.
        selecting_ = false;
        CopyToSelection();
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // X11: the middle button pastes the primary selection where it is clicked.
        const Before before = Begin();
        // PasteFrom notes the caret as the place to paste, so the caret must be moved first.
        // Moving it also drops the selection, which the paste would otherwise replace.
        model_.MoveCursor(PositionAt(event->position()), false);
        Changed(before, false);
        PasteFrom(QClipboard::Selection);
    }
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Before before = Begin();
    const auto [from, to] = model_.WordAt(PositionAt(event->position()));
    model_.SetSelection(from, to);
    Changed(before, false);
    CopyToSelection();
    // Moving on with the button still down does not stretch the selected word.
    selecting_ = false;
    // Qt sends the double click in place of the second press, so a third click arrives as a plain
    // press; mousePressEvent recognises it by this timer and the place noted below.
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    tripleClickAt_ = event->position().toPoint();
}

// ---- Focus, menu, changes of look ---------------------------------------------

void TEdit::focusInEvent(QFocusEvent* event) {
    // Focus that comes by a click or from the program leaves caret and selection as they are. The
    // box already has the focus at this point, so Changed also starts the blinking.
    const Before before = Begin();
    // Reached by the keyboard: the whole text is selected, so that typing
    // replaces it.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
        event->reason() == Qt::ShortcutFocusReason)
        model_.SelectAll();
    // Qt tells assistive technology of the focus once this handler is done.
    // A screen reader told of the new selection before that reads the text
    // for it, then again for the focus (Orca does): the caret and the
    // selection are told of after the focus.
    const CaretNews news = Changed(before, false, Tell::Later);
    QWidget::focusInEvent(event);
    // The queued call runs after Qt has announced the focus. news is a copy of the state as it was
    // here, and with the box as context the call is dropped if the box is destroyed first.
    if (QAccessible::isActive() && (news.moved || news.selectionChanged))
        QMetaObject::invokeMethod(this, [this, news] { TellCaretNews(news); }, Qt::QueuedConnection);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    // Without the focus no caret is drawn, so there is nothing to blink; Changed starts the timer
    // again only when the box has the focus.
    blink_.stop();
    cursorShown_ = false;
    selecting_ = false;
    update();  // the selection is hidden, not dropped
    QWidget::focusOutEvent(event);
}

// Builds a new menu as a child of the box. Which items are enabled is settled now, from the
// selection, the undo state and the clipboard, so a menu serves for one showing.
QMenu* TEdit::createStandardContextMenu() {
    // Qt's own texts in QLineEdit's context, so that Qt's translations apply;
    // the shortcut beside them unless the application turned that off.
    const auto entry = [](const char* text, QKeySequence::StandardKey key) {
        QString label = QCoreApplication::translate("QLineEdit", text);
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!shortcut.isEmpty() && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
            label += QLatin1Char('\t') + shortcut;
        return label;
    };
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    // Each item's name is also its icon's in the desktop's theme, as
    // QLineEdit's, but for Select All.
    const auto add = [&](const QString& label, const char* name, bool enabled, auto action) {
        QAction* item = menu->addAction(label);
        item->setObjectName(QLatin1String(name));
        const QString iconName = std::string_view(name) == "select-all" ? QStringLiteral("edit-select-all")
                                                                         : QString::fromLatin1(name);
        // A theme without such an icon leaves the item as text only.
        if (const QIcon icon = QIcon::fromTheme(iconName); !icon.isNull()) item->setIcon(icon);
        item->setEnabled(enabled);
        // An exception from the action stops at Dispatch instead of passing through Qt's signal
        // delivery. The box as context ends the connection when it is destroyed.
        connect(item, &QAction::triggered, this, [this, action] { Dispatch(this, action); });
    };
    const bool selection = model_.HasSelection();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    add(entry("&Undo", QKeySequence::Undo), "edit-undo", model_.CanUndo(), [this] { undo(); });
    add(entry("&Redo", QKeySequence::Redo), "edit-redo", model_.CanRedo(), [this] { redo(); });
    menu->addSeparator();
    add(entry("Cu&t", QKeySequence::Cut), "edit-cut", selection, [this] { cut(); });
    add(entry("&Copy", QKeySequence::Copy), "edit-copy", selection, [this] { copy(); });
    add(entry("&Paste", QKeySequence::Paste), "edit-paste", clip != nullptr && clip->hasText(), [this] { paste(); });
    // Has no shortcut in its label and no public method of the box behind it, so it does its own
    // Begin and Changed.
    add(QCoreApplication::translate("QLineEdit", "Delete"), "edit-delete", selection, [this] {
        const Before before = Begin();
        model_.RemoveSelection();
        Changed(before, true);
    });
    menu->addSeparator();
    add(entry("Select All", QKeySequence::SelectAll), "select-all",
        !model_.Text().IsEmpty() && !(model_.SelectionStart() == 0 && model_.SelectionEnd() == model_.Size()),
        [this] {
            selectAll();
            CopyToSelection();
        });
    return menu;
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- Drag and drop --------------------------------------------------------------

void TEdit::ExecDrag(QDrag& drag) { drag.exec(Qt::CopyAction); }

void TEdit::StartDrag() {
    // The drag runs an event loop of its own, in which the timer would fire again and start a
    // second drag.
    dragStart_.stop();
    selecting_ = false;
    // The selection may have gone since the press that started the timer.
    if (!model_.HasSelection()) return;
    auto* dragged = new QMimeData;
    dragged->setText(model_.SelectedText());
    // QDrag::exec deletes its drag later; one that never ran goes the same way.
    const QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(dragged);
    // Lets dropEvent recognise a drop of this very data and move the text instead of copying it.
    // The drag itself offers a copy only, so nothing has to be deleted here afterwards; the
    // revision shows whether the range still fits the text.
    ownDrag_ = {dragged, model_.SelectionStart(), model_.SelectionEnd(), model_.Revision()};
    ExecDrag(*drag);
    // Cleared because a later drag from elsewhere might have its data at the same address.
    ownDrag_ = {};
    // The QPointer is null if Qt has already deleted the drag.
    if (drag != nullptr) drag->deleteLater();
    ShowDropCaret(-1);
}

void TEdit::ShowDropCaret(qsizetype position) {
    // Drag moves arrive in quick succession, mostly over the same gap, and need no repaint then.
    if (position == dropCaret_) return;
    // The old place is repainted before the new position is stored, then the new one; -1 stands
    // for no caret.
    if (dropCaret_ >= 0) update(CaretRect(dropCaret_, 0).adjusted(-2, 0, 2, 0));
    dropCaret_ = position;
    if (dropCaret_ >= 0) update(CaretRect(dropCaret_, 0).adjusted(-2, 0, 2, 0));
}

// The answer on entering follows the same rule as on moving; Qt sends no moves to a widget that
// did not accept the entry.
void TEdit::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TEdit::dragMoveEvent(QDragMoveEvent* event) {
    Dispatch(this, [&] {
        if (!HasPlainText(*event->mimeData())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        ShowDropCaret(PositionAt(event->position()));
    });
}

void TEdit::dragLeaveEvent(QDragLeaveEvent*) { ShowDropCaret(-1); }

void TEdit::dropEvent(QDropEvent* event) {
    Dispatch(this, [&] {
        ShowDropCaret(-1);
        const QMimeData* dropped = event->mimeData();
        if (!HasPlainText(*dropped)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // Taken before the text changes, so in a move this position still counts the dragged text.
        const qsizetype at = PositionAt(event->position());
        const OwnDrag own = ownDrag_;
        // The same data object and an unchanged revision: only then do own.from and own.to still
        // describe the dragged text.
        const bool fromHere = own.data == dropped && own.revision == model_.Revision();
        const bool move = fromHere && !(event->modifiers() & Qt::ControlModifier);
        std::string text;
        if (!move) {
            text = dentaku::controls::ToUtf8(dropped->text());
            // Text from this box is a single line already; text from elsewhere is cut to its
            // first.
            if (!fromHere) dentaku::controls::KeepFirstLine(text);
            if (text.empty()) return;
        }
        const Before before = Begin();
        if (move) {
            // Moved within the box, and selected where it went; dropped
            // onto itself it stays.
            const qsizetype length = own.to - own.from;
            // The place after the dragged text has been taken out. Moving 1 to 3 of "abcdef" to 5
            // gives 5 - 2 = 3: "adef" becomes "adebcf". A drop before the range keeps its
            // position, and one inside it or at its edges gives own.from, so nothing moves.
            const qsizetype target = at > own.to ? at - length : at < own.from ? at : own.from;
            if (target != own.from) {
                // Copied out first, since Remove takes it from the model.
                std::string moved(model_.Text().Utf8Mid(own.from, own.to));
                model_.Remove(own.from, own.to);
                model_.MoveCursor(target, false);
                model_.Insert(std::move(moved));
            }
            model_.SetSelection(target, target + length);
        } else {
            model_.MoveCursor(at, false);
            model_.Insert(std::move(text));
            // Insert leaves the caret behind the new text, so the copy lies between at and the
            // caret. Text from another program is not selected.
            if (fromHere) model_.SetSelection(at, model_.Cursor());
        }
        Changed(before, true);
    });
}

void TEdit::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        // The font and the style are not in CurrentSlice's check, so the old layout would go on
        // being used; the character widths behind firstVisible_ may be different as well.
        InvalidateSlice();
        ScrollToCursor();
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        // These change colours or how the selection looks, not the layout, so a repaint is enough.
        update();
        break;
    default: break;
    }
    QWidget::changeEvent(event);
}

void TEdit::resizeEvent(QResizeEvent* event) {
    InvalidateSlice();
    // A narrower box may leave the caret out of view, and a wider one may have room for text
    // before firstVisible_.
    ScrollToCursor();
    QWidget::resizeEvent(event);
}
