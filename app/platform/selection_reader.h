// The platform's reader of other programs' selections, for the shell to
// install in the entry boxes (controls/selection_source.h).
#pragma once

#include "controls/selection_source.h"

namespace dentaku::platform {

// Lives as long as the program; on X11 it reads the selections of the
// display Qt is connected to, elsewhere it leaves every paste to Qt.
controls::SelectionReader& PlatformSelectionReader();

} // namespace dentaku::platform
