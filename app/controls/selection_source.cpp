/*
 * Holds the one reader pointer the whole program shares; it is borrowed, never deleted here.
 */
#include "selection_source.h"

namespace dentaku::controls {

namespace {
SelectionReader* installed = nullptr;
} // namespace

void InstallSelectionReader(SelectionReader* reader) noexcept { installed = reader; }
SelectionReader* InstalledSelectionReader() noexcept { return installed; }

} // namespace dentaku::controls
