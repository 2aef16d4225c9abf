// The signals that would end the program (SIGTERM, SIGHUP, SIGINT, SIGUSR1,
// SIGALRM, ... and the real-time ones; not SIGQUIT and the faults, which
// keep their core dump), from the program's first instruction to its last.
// While an event loop serves them the handler only writes a byte to a
// self-pipe, and the loop ends the program as when its window closes; before
// that, and once the main loop has ended, the handler ends the process at
// once with exit code 0. On Windows the endings of the same kind are the
// console's events, WM_CLOSE from another program and the end of the session
// (windows/ending_signals.cpp).
#pragma once

class QObject;

namespace dentaku::platform {

// First opens the standard descriptors 0, 1 and 2 the program was started
// without on /dev/null, so that every file the program and its libraries
// open is 3 or above. Then catches the signals, and ignores SIGPIPE; a
// signal the program was started with ignored (nohup) stays ignored. The
// loader runs this before any library's start-up code; calling it again
// does nothing.
void CatchEndingSignals();

// Once the event loop can run: from the first time a loop waits for events
// until the main loop has ended, each held signal calls `end` from the loop,
// for as long as `context` lives. Should a loop not come round to it (Qt or
// a library hanging), the process ends with exit code 0 a few seconds after
// the signal. Does nothing where the signals could not be caught.
void ServeEndingSignals(QObject& context, void (*end)());

} // namespace dentaku::platform
