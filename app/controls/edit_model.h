// The editing model of the entry box: its text, caret, selection, undo and
// redo, and the input method's preedit text. No painting and no Qt widgets,
// so it is tested without a display. Positions are UTF-16 code units, as in
// QLineEdit; every operation costs in proportion to what it changes (and a
// move of the bytes after it), never to the length of the text.
#pragma once

#include "edit_text.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dentaku::controls {

class TEditModel {
public:
    const EditText& Text() const { return text_; }
    qsizetype Size() const { return text_.Size(); }
    // Counts every change of the text, for caches of what it looks like.
    std::size_t Revision() const { return revision_; }

    // Replaces the text as the program does: caret at the start, nothing
    // selected, no undo history (as QLineEdit::setText).
    void SetText(std::string utf8);

    qsizetype Cursor() const { return cursor_; }
    qsizetype Anchor() const { return anchor_; }
    bool HasSelection() const { return cursor_ != anchor_; }
    qsizetype SelectionStart() const { return std::min(cursor_, anchor_); }
    qsizetype SelectionEnd() const { return std::max(cursor_, anchor_); }
    QString SelectedText() const { return text_.Mid(SelectionStart(), SelectionEnd()); }

    // Moves the caret; with `extend` the anchor stays and the selection
    // grows or shrinks. Positions are clamped to the text and never split a
    // surrogate pair.
    void MoveCursor(qsizetype position, bool extend);
    void SetSelection(qsizetype anchor, qsizetype cursor);
    void SelectAll() { SetSelection(0, Size()); }
    void Deselect() { SetSelection(cursor_, cursor_); }

    // Typing and pasting: replaces the selection and leaves the caret after
    // the text. Consecutive typed characters undo together.
    void Insert(std::string utf8, bool typed = false);
    void Insert(QStringView text, bool typed = false) { Insert(ToUtf8(text), typed); }
    // Removes the selection, if any.
    void RemoveSelection();
    // Backspace: the selection, or the one character (code point) before
    // the caret.
    void Backspace();
    // Delete: the selection, or the grapheme after the caret.
    void Delete();
    // Removes [from, to) as one undoable step; the caret goes to `from`.
    void Remove(qsizetype from, qsizetype to);

    bool CanUndo() const { return applied_ > 0; }
    bool CanRedo() const { return applied_ < groups_.size(); }
    void Undo();
    void Redo();

    // Text boundaries around a position, looked for in a window of the text
    // near it.
    qsizetype NextGrapheme(qsizetype position) const;
    qsizetype PreviousGrapheme(qsizetype position) const;
    qsizetype PreviousCodePoint(qsizetype position) const;
    qsizetype NextWord(qsizetype position) const;
    qsizetype PreviousWord(qsizetype position) const;
    // The word (or run of spaces or punctuation) around a position.
    std::pair<qsizetype, qsizetype> WordAt(qsizetype position) const;

    // While on, each change of the text is also noted for the assistive
    // technology's events: an insertion by its place, a removal with its
    // text.
    struct Noted {
        bool insertion;
        qsizetype at;
        qsizetype length;
        std::string removed;
    };
    void NoteChanges(bool on) { noting_ = on; }
    std::vector<Noted> TakeNotes() { return std::exchange(notes_, {}); }

    // The input method's text being composed: shown at the caret, not part
    // of the text.
    const QString& Preedit() const { return preedit_; }
    qsizetype PreeditCursor() const { return preeditCursor_; }
    void SetPreedit(const QString& text, qsizetype cursor);

private:
    // One change of the text. An insertion holds its bytes only while it is
    // undone, a removal only while it is done: the text is never held twice.
    struct Change {
        bool insertion;
        qsizetype at;
        qsizetype length;   // UTF-16 units
        std::string bytes;  // the text while it is out of the buffer
    };
    struct Group {
        std::vector<Change> changes;
        qsizetype cursorBefore, anchorBefore;
        qsizetype cursorAfter = 0, anchorAfter = 0;
        bool typing = false;
    };
    void Toggle(Change& change, bool apply);
    void Note(bool insertion, qsizetype at, qsizetype length, std::string_view removed);
    // Runs one undoable edit: edit(group) records its changes in a group
    // that is new, or the last one when a typed character continues it.
    template <class Edit>
    void Record(bool typing, Edit&& edit);
    void RemoveInGroup(Group& group, qsizetype from, qsizetype to);
    qsizetype Clamp(qsizetype position) const;
    // A window of the text around a position: its start and its text.
    std::pair<qsizetype, QString> Window(qsizetype position, qsizetype before, qsizetype after) const;

    EditText text_;
    std::size_t revision_ = 0;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    std::vector<Group> groups_;
    std::size_t applied_ = 0;  // groups_[0, applied_) are done, the rest undone
    bool typingOpen_ = false;  // the last group may take the next typed character
    QString preedit_;
    qsizetype preeditCursor_ = 0;
    bool noting_ = false;
    std::vector<Noted> notes_;
};

} // namespace dentaku::controls
