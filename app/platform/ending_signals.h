// Termination signals (SIGTERM, SIGHUP, SIGINT) through a self-pipe: the
// handler only writes a byte, and the event loop reads it.
#pragma once

class QObject;

namespace dentaku::platform {

// Before Qt connects to the display: from here on a termination signal is
// caught and held until the event loop can act on it. A signal the program
// was started with ignored (nohup) stays ignored.
void CatchEndingSignals();

// Once the event loop can run: each held signal calls `end` from the loop,
// for as long as `context` lives. Does nothing where the signals could not
// be caught.
void ServeEndingSignals(QObject& context, void (*end)());

} // namespace dentaku::platform
