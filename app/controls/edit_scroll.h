// The sideways scrolling of a line of text within a view narrower than it,
// by pixels: the rule QLineEdit follows, kept apart so that it is tested
// without a widget.
#pragma once

#include <algorithm>

namespace dentaku::controls {

// The scroll (pixels hidden at the start of the line) that keeps a caret in
// view, from the scroll before: it moves only as far as the caret needs, and
// a line that fits, or whose end has come inside the view, is not scrolled
// past its end. `caret` is the caret's offset from the line's start, `end`
// the line's width, both in the line's reading direction.
//     (0, 150, 2, 100, 300) -> 52    (52, 10, 2, 100, 300) -> 10    (0, 20, 2, 100, 60) -> 0
inline double ScrollToShow(double scroll, double caret, double caretWidth, double view, double end) {
    if (end + caretWidth <= view) return 0;
    if (caret + caretWidth - scroll > view) scroll = caret + caretWidth - view;
    else if (caret < scroll) scroll = caret;
    else if (end + caretWidth - scroll < view) scroll = end + caretWidth - view;
    return std::max(0.0, scroll);
}

} // namespace dentaku::controls
