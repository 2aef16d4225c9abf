#include "platform/client_messages.h"

namespace dentaku::platform {

// Windows has no X client messages: another program's messages to the
// window are Windows messages, which Qt's plugin handles or passes by
// without asking anything of anyone.
void DropClientMessagesQtDoesNotHandle() {}

} // namespace dentaku::platform
