// A key held down is reported as it is on the keyboard: under X11 the
// server's auto-repeat otherwise sends a release and a press for every
// repeat, and Qt tells those from real ones by timing (whether the press is
// already queued when the release is handled), which fails on a busy machine:
// a held Space then pressed a button several times.
#pragma once

namespace dentaku::platform {

// Asks the X server for detectable auto-repeat on Qt's connection: a held
// key repeats as presses alone, and its one release comes when it is let
// go. So Space on a button presses it once, on release, however long it is
// held; Enter presses it once per repeat. Does nothing on other platforms.
void ReportHeldKeysOnce();

} // namespace dentaku::platform
