// The entry box: a single-line editor that holds the whole text, however
// long, and lays out and paints only the part of it in view. Qt's QLineEdit
// lays out and paints its whole line on every change and every blink of the
// caret, which takes seconds with megabytes in it. The interface keeps
// QLineEdit's names for what the program and its tests use.
#pragma once

#include "edit_model.h"
#include "selection_source.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QDrag;
class QMenu;
class QMimeData;
class QStyleOptionFrame;

class TEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    Q_PROPERTY(bool hasSelectedText READ hasSelectedText)
    Q_PROPERTY(QString selectedText READ selectedText)

public:
    explicit TEdit(QWidget* parent = nullptr);
    ~TEdit() override;

    // The whole text. A copy: with megabytes in the box, Utf8Text() reads it
    // without one.
    QString text() const { return model_.Text().ToQString(); }
    std::string_view Utf8Text() const { return model_.Text().Utf8(); }
    // Length in UTF-16 code units, as text().size().
    qsizetype length() const { return model_.Size(); }

    // Text the program puts in: shown from its start, caret at 0, no undo.
    void setText(const QString& text);
    void SetUtf8Text(std::string text);

    bool isReadOnly() const { return false; }
    int cursorPosition() const;
    void setCursorPosition(int position);
    bool hasSelectedText() const { return model_.HasSelection(); }
    QString selectedText() const { return model_.SelectedText(); }
    int selectionStart() const;  // -1 without a selection
    int selectionLength() const;
    void setSelection(int start, int length);
    void selectAll();
    void deselect();
    void home(bool mark);
    void end(bool mark);
    void insert(const QString& text);
    bool isUndoAvailable() const { return model_.CanUndo(); }
    // Replaces [from, to) as the user's edit (assistive technology edits so).
    void ReplaceRange(qsizetype from, qsizetype to, const QString& text);
    bool isRedoAvailable() const { return model_.CanRedo(); }

    // Read by the accessibility interface.
    const dentaku::controls::TEditModel& Model() const { return model_; }
    QRect CursorRect() const;
    // The character position nearest a point in the widget.
    qsizetype PositionAt(QPointF point) const;
    QRectF CharacterRect(qsizetype position) const;

    // The context menu: Undo, Redo, Cut, Copy, Paste, Delete, Select All in
    // Qt's own words (QLineEdit's translations). The caller owns it.
    QMenu* createStandardContextMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // A paste from another program is still being received.
    bool PasteUnderWay() const { return pasting_ != nullptr; }

public slots:
    void clear();
    void undo();
    void redo();
    void cut();
    void copy() const;
    // The clipboard's text up to its first line break (CR LF, LF or CR),
    // as a single-line box takes it; the same for the middle button's
    // paste and a drop. Typed text is taken as it is.
    void paste();

signals:
    // With text(), built only when something is connected.
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void cursorPositionChanged(int oldPosition, int newPosition);
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Text dropped from anywhere goes in at the drop position up to its
    // first line break, as a paste does; the selection dragged out is copied, and moved when it is
    // dropped elsewhere in the box (copied with Ctrl).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Runs the drag of the selection until it is dropped: QDrag::exec,
    // offering a copy. Tests stand in here for the user and the target.
    virtual void ExecDrag(QDrag& drag);
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What an edit changed, for the signals and the accessibility events.
    struct Before {
        std::size_t revision;
        qsizetype cursor, anchor;
    };
    // Before a change: what the signals compare with.
    Before Begin();
    // What a change did to the caret and the selection, as assistive
    // technology is told of it.
    struct CaretNews {
        bool moved = false;
        bool selectionChanged = false;
        int cursor = 0;
        int selectionStart = 0;
        int selectionEnd = 0;
    };
    enum class Tell { Now, Later };
    // After any change of the model: scrolls the caret into view, repaints,
    // restarts the blink, emits the signals. `edited` says the user did it.
    // What it did to the caret and the selection reaches assistive
    // technology at once, or is handed back to be told later.
    CaretNews Changed(const Before& before, bool edited, Tell tell = Tell::Now);
    void TellCaretNews(const CaretNews& news);

    // The laid-out part of the text: from the first visible character to a
    // little past the right edge, the preedit text in it.
    struct Slice {
        qsizetype start = 0;  // first character (a text position)
        qsizetype end = 0;
        qsizetype preeditAt = -1;  // slice index of the preedit, or -1
        qsizetype preeditLength = 0;
        std::unique_ptr<QTextLayout> layout;
        std::size_t revision = 0;
        int width = 0;             // of the line it was laid out for
        bool rightToLeft = false;  // the paragraph's direction
        bool valid = false;
    };
    const Slice& CurrentSlice() const;
    void InvalidateSlice() { slice_.valid = false; }
    // Index in the slice's layout of a text position (past the preedit when
    // at or after it) and back.
    qsizetype LayoutIndex(const Slice& slice, qsizetype position) const;
    qsizetype TextPosition(const Slice& slice, qsizetype index) const;
    // The layout's origin in the widget.
    QPointF Origin(const Slice& slice) const;
    QRect LineRect() const;
    bool RightToLeft() const;
    // Keeps the caret in view: firstVisible_ moves by characters, and while
    // a composition is wider than the box, preeditScroll_ by pixels inside it.
    void ScrollToCursor();
    void ScrollTextToCursor();
    void ScrollPreeditToCursor();
    // The earliest position p before `position` for which the text [p,
    // position) is at most `width` pixels wide.
    qsizetype BackOff(qsizetype position, qreal width) const;

    // The caret's rectangle at a text position, `preeditOffset` units into
    // the preedit text there.
    QRect CaretRect(qsizetype position, qsizetype preeditOffset) const;
    // The character under a point, or -1 beside the text.
    qsizetype CharacterAt(QPointF point) const;
    void StartDrag();
    void ShowDropCaret(qsizetype position);

    void InitStyleOption(QStyleOptionFrame* option) const;
    void StartBlink();
    void UpdateCursorArea();
    void CopyToSelection() const;
    void PasteFrom(int mode);  // a QClipboard::Mode
    // Where a paste goes: the caret and selection when it was asked for, in
    // the text as it was then.
    struct PastePlace {
        std::size_t revision;
        qsizetype cursor, anchor;
    };
    void Received(dentaku::controls::ReceivedSelection received, const PastePlace& place);
    void InsertPasted(std::string text, const PastePlace& place);
    bool HandleKey(QKeyEvent* event);
    void AnnounceTextChanges();

    dentaku::controls::TEditModel model_;
    qsizetype firstVisible_ = 0;
    // Pixels of the slice hidden before the box's edge, and the slice start
    // they were counted from; zero without a composition.
    qreal preeditScroll_ = 0;
    qsizetype preeditScrollFrom_ = 0;
    // The composition's look as the input method gives it: formats counted
    // from its start, and whether its caret is hidden.
    QList<QTextLayout::FormatRange> preeditFormats_;
    bool preeditCursorHidden_ = false;
    mutable Slice slice_;
    QBasicTimer blink_;
    bool cursorShown_ = false;
    bool selecting_ = false;       // a drag with the left button
    QBasicTimer tripleClick_;      // after a double click: a third selects all
    QPoint tripleClickAt_;
    // A press in the selection: a drag starts once the mouse moves far
    // enough or the button is held long enough.
    QBasicTimer dragStart_;
    QPoint dragStartAt_;
    // The drag of the selection under way: its data, the range it was taken
    // from, and the text's revision then (an older range is not moved).
    struct OwnDrag {
        const QMimeData* data = nullptr;
        qsizetype from = 0, to = 0;
        std::size_t revision = 0;
    } ownDrag_;
    qsizetype dropCaret_ = -1;     // where a drag over the box would drop, or -1
    std::unique_ptr<dentaku::controls::SelectionTransfer> pasting_;
};
