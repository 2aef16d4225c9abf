// The guard every event handler runs in, as the old message dispatch did: an
// exception that leaves a handler goes to the handler of failures the
// program has registered (the shell's, which shows the error box), with the
// sender, and nothing unwinds into Qt.
#pragma once

#include <dentaku/exceptions.h>

#include <exception>
#include <new>

class QObject;

// A platform's failure that is not the engine's.
class EOutOfMemory : public dentaku::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EOutOfMemory"; }
};

inline constexpr const char* kOutOfMemoryMessage = "メモリが足りません";

namespace dentaku::dispatch {

using FailureHandler = void (*)(QObject* Sender, const dentaku::Exception& E);

// The handler every guarded failure goes to; nullptr (the start) drops them.
void RegisterFailureHandler(FailureHandler handler) noexcept;

// Hands `E` to the registered handler.
void HandleException(QObject* Sender, const dentaku::Exception& E);

} // namespace dentaku::dispatch

template <class Handler>
void Dispatch(QObject* Sender, Handler&& handler) noexcept {
    using dentaku::dispatch::HandleException;
    try {
        try {
            handler();
        } catch (const dentaku::Exception& E) {
            HandleException(Sender, E);
        } catch (const std::bad_alloc&) {
            HandleException(Sender, EOutOfMemory(kOutOfMemoryMessage));
        } catch (const std::exception& e) {
            HandleException(Sender, dentaku::Exception(e.what()));
        }
    } catch (...) {
        // The error box itself failed, or something not an exception class
        // was thrown: there is nothing left to report it with.
    }
}
