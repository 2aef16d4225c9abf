// Qt's messages, written by the program itself: never waiting for the output
// and each written only its first few times (message_throttle.h).
#pragma once

namespace dentaku::app {

// Before the application object: from then on Qt's messages go to
// standard error this way; a fatal one ends the program with exit code 0
// once it is written.
void WriteMessagesWithoutWaiting();

// The counts of the messages left out, written once, as the program ends.
void WriteLeftOutMessages() noexcept;

} // namespace dentaku::app
