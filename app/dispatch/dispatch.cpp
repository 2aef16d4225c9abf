/*
 * Keeps one failure handler for the whole program; a later registration replaces the earlier, and
 * nullptr silences failures.
 */
#include "dispatch.h"

namespace dentaku::dispatch {

namespace {
FailureHandler registered = nullptr;
} // namespace

void RegisterFailureHandler(FailureHandler handler) noexcept { registered = handler; }

void HandleException(QObject* Sender, const dentaku::Exception& E) {
    if (registered != nullptr) registered(Sender, E);
}

} // namespace dentaku::dispatch
