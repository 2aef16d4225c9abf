/*
 * Edits a UTF-8 text through UTF-16 positions and keeps the history that undoes and redoes the
 * edits. Insertions and removals run inside Record, which gathers their changes in a group; Undo
 * and Redo replay a group through Toggle, which moves bytes between the text and the change. A
 * change's position holds only for the text as the changes before it left it, so groups are
 * replayed strictly in order, with applied_ dividing done from undone. Word and grapheme searches
 * run on a small window, and their results are shifted back by its start.
 */
#include "edit_model.h"

#include <QTextBoundaryFinder>

namespace dentaku::controls {

namespace {

// How far around a position boundaries are looked for: graphemes and words
// longer than this are cut, which only a hostile text has.
constexpr qsizetype kGraphemeWindow = 64;
constexpr qsizetype kWordWindow = 256;

} // namespace

// Groups and notes hold positions in the old text, so they go with it; undoing one against the new
// text would cut the wrong place.
void TEditModel::SetText(std::string utf8) {
    text_.Assign(std::move(utf8));
    ++revision_;
    cursor_ = anchor_ = 0;
    groups_.clear();
    applied_ = 0;
    typingOpen_ = false;
    notes_.clear();
}

// Brings a position into the text and off the middle of a surrogate pair. With one ASCII letter
// before a pair, positions 1 and 2 both have byte offset 1, so 2 becomes 1.
qsizetype TEditModel::Clamp(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, Size());
    // Inside a surrogate pair: both halves share one byte offset.
    if (position > 0 && position < Size() && text_.ByteOffset(position) == text_.ByteOffset(position - 1))
        --position;
    return position;
}

void TEditModel::MoveCursor(qsizetype position, bool extend) {
    cursor_ = Clamp(position);
    if (!extend) anchor_ = cursor_;
    // A character typed after this starts a new undo step, even if the caret came back to the same
    // place.
    typingOpen_ = false;
}

void TEditModel::SetSelection(qsizetype anchor, qsizetype cursor) {
    anchor_ = Clamp(anchor);
    cursor_ = Clamp(cursor);
    typingOpen_ = false;
}

void TEditModel::Note(bool insertion, qsizetype at, qsizetype length, std::string_view removed) {
    if (noting_) notes_.push_back(Noted{insertion, at, length, std::string(removed)});
}

void TEditModel::Toggle(Change& change, bool apply) {
    // Redoing an insertion and undoing a removal both put bytes back; the other two cases take
    // them out.
    if (change.insertion == apply) {
        text_.Insert(change.at, std::move(change.bytes));
        // Inserting into a non-empty text copies the bytes, so the swap is what frees them here.
        std::string().swap(change.bytes);
        Note(true, change.at, change.length, {});
    } else {
        change.bytes = text_.Remove(change.at, change.at + change.length);
        Note(false, change.at, change.length, change.bytes);
    }
    ++revision_;
}

template <class Edit>
void TEditModel::Record(bool typing, Edit&& edit) {
    // A typed character joins the last group only if nothing is undone and the caret stands where
    // that group left it. The group keeps its first cursorBefore, so one undo goes back to before
    // the whole run.
    const bool continues = typing && typingOpen_ && applied_ == groups_.size() && applied_ > 0 &&
                           groups_.back().typing && !HasSelection() && cursor_ == groups_.back().cursorAfter;
    if (!continues) {
        groups_.resize(applied_);  // a new edit ends what could be redone
        groups_.push_back(Group{{}, cursor_, anchor_, 0, 0, typing});
        applied_ = groups_.size();
    }
    Group& group = groups_.back();
    try {
        edit(group);
    } catch (...) {
        // Out of memory half-way: what was done stays recorded; an empty
        // group is dropped.
        if (group.changes.empty()) {
            groups_.pop_back();
            applied_ = groups_.size();
        }
        typingOpen_ = false;
        throw;
    }
    group.cursorAfter = cursor_;
    group.anchorAfter = anchor_;
    // An edit that changed nothing, such as Remove(3, 3), leaves no undo step.
    if (group.changes.empty()) {
        groups_.pop_back();
        applied_ = groups_.size();
    }
    typingOpen_ = typing;
}

void TEditModel::RemoveInGroup(Group& group, qsizetype from, qsizetype to) {
    from = Clamp(from);
    to = Clamp(to);
    if (from >= to) return;
    Change change{false, from, 0, text_.Remove(from, to)};
    change.length = Utf16Length(change.bytes);
    ++revision_;
    // Must come before the move below, which takes the bytes.
    Note(false, from, change.length, change.bytes);
    group.changes.push_back(std::move(change));
    cursor_ = anchor_ = from;
}

void TEditModel::Insert(std::string utf8, bool typed) {
    if (utf8.empty() && !HasSelection()) return;
    // Typing over a selection is recorded as not typing, so the next character starts a step of
    // its own.
    Record(typed && !HasSelection(), [&](Group& group) {
        if (HasSelection()) RemoveInGroup(group, SelectionStart(), SelectionEnd());
        if (utf8.empty()) return;
        const qsizetype at = cursor_;
        // utf8 is moved away below, so its UTF-16 length is read from how much the text grew.
        const qsizetype before = Size();
        text_.Insert(at, std::move(utf8));
        const qsizetype length = Size() - before;
        ++revision_;
        Note(true, at, length, {});
        Change* last = group.changes.empty() ? nullptr : &group.changes.back();
        // Typing a at 5 and then b at 6 gives one insertion at 5 of length 2, undone by removing
        // [5, 7).
        if (typed && last != nullptr && last->insertion && last->at + last->length == at)
            last->length += length;
        else
            group.changes.push_back(Change{true, at, length, {}});
        cursor_ = anchor_ = at + length;
    });
}

void TEditModel::Remove(qsizetype from, qsizetype to) {
    Record(false, [&](Group& group) { RemoveInGroup(group, from, to); });
}

void TEditModel::RemoveSelection() {
    if (HasSelection()) Remove(SelectionStart(), SelectionEnd());
}

void TEditModel::Backspace() {
    if (HasSelection()) RemoveSelection();
    else if (cursor_ > 0) Remove(PreviousCodePoint(cursor_), cursor_);
}

void TEditModel::Delete() {
    if (HasSelection()) RemoveSelection();
    else if (cursor_ < Size()) Remove(cursor_, NextGrapheme(cursor_));
}

void TEditModel::Undo() {
    if (applied_ == 0) return;
    Group& group = groups_[applied_ - 1];
    // Last change first: replacing three letters at 2 with one is undone by taking out [2, 3),
    // then putting the three back at 2.
    for (auto change = group.changes.rbegin(); change != group.changes.rend(); ++change) Toggle(*change, false);
    cursor_ = group.cursorBefore;
    anchor_ = group.anchorBefore;
    --applied_;
    typingOpen_ = false;
}

void TEditModel::Redo() {
    if (applied_ == groups_.size()) return;
    Group& group = groups_[applied_];
    for (Change& change : group.changes) Toggle(change, true);
    cursor_ = group.cursorAfter;
    anchor_ = group.anchorAfter;
    ++applied_;
    typingOpen_ = false;
}

std::pair<qsizetype, QString> TEditModel::Window(qsizetype position, qsizetype before, qsizetype after) const {
    // Clamp may move the start off a surrogate pair, so callers use the returned start, not
    // position - before.
    const qsizetype start = Clamp(position - before);
    const qsizetype end = std::min(Size(), position + after);
    return {start, text_.Mid(start, end)};
}

// With a pair at 4 and 5, stepping back from 6 lands on 5, which Clamp moves to 4.
qsizetype TEditModel::PreviousCodePoint(qsizetype position) const { return Clamp(position - 1); }

qsizetype TEditModel::NextGrapheme(qsizetype position) const {
    if (position >= Size()) return Size();
    const auto [start, window] = Window(position, 0, kGraphemeWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(position - start);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? start + window.size() : start + next;
}

qsizetype TEditModel::PreviousGrapheme(qsizetype position) const {
    if (position <= 0) return 0;
    const auto [start, window] = Window(position, kGraphemeWindow, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(position - start);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? start : start + previous;
}

// To the start of the next word, past the end of this one and any spaces,
// as Ctrl+Right does in a line edit.
qsizetype TEditModel::NextWord(qsizetype position) const {
    if (position >= Size()) return Size();
    const auto [start, window] = Window(position, 0, kWordWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
    finder.setPosition(position - start);
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next >= window.size()) return start + window.size();
        // A boundary that only ends a word is passed: in "foo bar" from 0, 3 is skipped and 4
        // returned.
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return start + next;
    }
}

qsizetype TEditModel::PreviousWord(qsizetype position) const {
    if (position <= 0) return 0;
    const auto [start, window] = Window(position, kWordWindow, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
    finder.setPosition(position - start);
    while (true) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous <= 0) return start;
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return start + previous;
    }
}

std::pair<qsizetype, qsizetype> TEditModel::WordAt(qsizetype position) const {
    position = Clamp(position);
    const auto [start, window] = Window(position, kWordWindow, kWordWindow);
    if (window.isEmpty()) return {position, position};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
    qsizetype at = position - start;
    if (at >= window.size()) at = window.size() - 1;  // at the end: the word before
    finder.setPosition(at);
    const qsizetype from = finder.isAtBoundary() ? at : std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(from);
    qsizetype to = finder.toNextBoundary();
    if (to < 0) to = window.size();
    return {start + from, start + to};
}

void TEditModel::SetPreedit(const QString& text, qsizetype cursor) {
    preedit_ = text;
    preeditCursor_ = std::clamp<qsizetype>(cursor, 0, text.size());
    // The text is unchanged but its look is not, so caches keyed on the revision need a new value.
    ++revision_;
}

} // namespace dentaku::controls
