#include "platform/held_keys.h"

namespace dentaku::platform {

// Nothing to ask for: Windows sends a held key as repeated WM_KEYDOWN
// messages and one WM_KEYUP when it is let go. Qt's Windows plugin sees that
// the key is still down and passes each repeat on as a release and a press
// both marked isAutoRepeat, which a push button ignores: held Space presses
// once, on the real release.
void ReportHeldKeysOnce() {}

} // namespace dentaku::platform
