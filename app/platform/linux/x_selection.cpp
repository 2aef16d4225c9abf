#include "platform/linux/x_selection.h"
#include "platform/selection_reader.h"

#include <xcb/xcb.h>

#include "platform/linux/loaded_library.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dentaku::platform {

namespace {

#define DENTAKU_XCB_FUNCTIONS(X) \
    X(change_property) X(connect) X(connection_has_error) X(convert_selection) X(create_window) \
    X(delete_property) X(disconnect) X(flush) X(generate_id) X(get_file_descriptor) X(get_property) \
    X(get_property_reply) X(get_property_value) X(get_property_value_length) X(get_selection_owner) \
    X(get_selection_owner_reply) X(get_setup) X(intern_atom) X(intern_atom_reply) X(poll_for_event) \
    X(screen_next) X(setup_roots_iterator)

// The functions of the XCB library this reader calls, found in the copy Qt's
// X11 plugin has loaded (see loaded_library.h); null where it is not loaded.
struct XcbFunctions {
#define DENTAKU_XCB_MEMBER(name) decltype(&xcb_##name) name = nullptr;
    DENTAKU_XCB_FUNCTIONS(DENTAKU_XCB_MEMBER)
#undef DENTAKU_XCB_MEMBER
};

const XcbFunctions* LoadXcb() {
    static const XcbFunctions* const loaded = []() -> const XcbFunctions* {
        static XcbFunctions functions;
        bool complete = true;
#define DENTAKU_XCB_LOAD(name)                                                                   \
    functions.name = LoadedSymbol<std::remove_pointer_t<decltype(functions.name)>>(      \
        "libxcb.so.1", "xcb_" #name);                                                          \
    complete = complete && functions.name != nullptr;
        DENTAKU_XCB_FUNCTIONS(DENTAKU_XCB_LOAD)
#undef DENTAKU_XCB_LOAD
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

// Called only once LoadXcb has found them all.
const XcbFunctions& Xcb() { return *LoadXcb(); }

// How long the X server itself may take to tell its time at the start: it
// answers at once unless another client has grabbed it.
constexpr std::chrono::milliseconds kServerTimeout{2000};
// A property is read in parts of this many 32-bit units (4 MiB), so that no
// reply as large as the text is held beside it.
constexpr std::uint32_t kReadUnits = 1U << 20;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

class Connection {
public:
    explicit Connection(const std::string& displayName)
        : connection_(Xcb().connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber_)) {}
    ~Connection() { Xcb().disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    bool Broken() const { return Xcb().connection_has_error(connection_) != 0; }
    const xcb_screen_t* Screen() const {
        xcb_screen_iterator_t it = Xcb().setup_roots_iterator(Xcb().get_setup(connection_));
        for (int i = 0; it.rem > 0; Xcb().screen_next(&it), ++i)
            if (i == screenNumber_) return it.data;
        return nullptr;
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
};

enum AtomName {
    kClipboard, kTargets, kUtf8String, kText, kTextPlainUtf8, kTextPlain, kIncr, kTransfer, kTime, kAtomCount
};
constexpr std::array<std::string_view, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "UTF8_STRING", "TEXT", "text/plain;charset=utf-8", "text/plain", "INCR",
    "DENTAKU_SELECTION", "DENTAKU_TIME",
};
using Atoms = std::array<xcb_atom_t, kAtomCount>;

std::optional<Atoms> InternAtoms(xcb_connection_t* c) {
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (std::size_t i = 0; i < kAtomCount; ++i)
        cookies[i] = Xcb().intern_atom(c, 0, static_cast<std::uint16_t>(kAtomNames[i].size()), kAtomNames[i].data());
    Atoms atoms{};
    bool complete = true;
    for (std::size_t i = 0; i < kAtomCount; ++i) {
        const XcbPtr<xcb_intern_atom_reply_t> reply(Xcb().intern_atom_reply(c, cookies[i], nullptr));
        complete = complete && reply != nullptr;
        atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (!complete) return std::nullopt;
    return atoms;
}

// The next event `matches` accepts, others dropped; null when none came in
// time or the connection broke.
template <class Matches>
XcbPtr<xcb_generic_event_t> WaitFor(xcb_connection_t* c, Matches&& matches) {
    const auto deadline = std::chrono::steady_clock::now() + kServerTimeout;
    Xcb().flush(c);
    for (;;) {
        while (xcb_generic_event_t* event = Xcb().poll_for_event(c)) {
            XcbPtr<xcb_generic_event_t> owned(event);
            if (matches(*owned)) return owned;
        }
        if (Xcb().connection_has_error(c) != 0) return nullptr;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd socket{Xcb().get_file_descriptor(c), POLLIN, 0};
        poll(&socket, 1, static_cast<int>(left.count()) + 1);
    }
}

std::uint8_t EventType(const xcb_generic_event_t& event) { return event.response_type & 0x7F; }

// A window of our own that receives the transfer: unmapped, input only.
xcb_window_t CreateRequestor(xcb_connection_t* c, const xcb_screen_t& screen) {
    const xcb_window_t window = Xcb().generate_id(c);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    Xcb().create_window(c, 0, window, screen.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &eventMask);
    return window;
}

// The server's time, which a selection request should carry rather than
// CurrentTime: a zero-length append to a property is answered by a
// PropertyNotify with it.
xcb_timestamp_t ServerTime(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    Xcb().change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    const XcbPtr<xcb_generic_event_t> event = WaitFor(c, [&](const xcb_generic_event_t& e) {
        return EventType(e) == XCB_PROPERTY_NOTIFY &&
               reinterpret_cast<const xcb_property_notify_event_t&>(e).window == window;
    });
    Xcb().delete_property(c, window, property);
    return event != nullptr ? reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time
                            : XCB_CURRENT_TIME;
}

// A text received in parts before its size is known (an owner may leave
// the INCR size out). A string grown part by part would hold the old and
// the new buffer at each step, twice the text, and end with whatever room
// is left; these blocks are pages of their own, each given back to the
// system as soon as it is copied out, as freed heap memory would not be.
class ReceivedParts {
public:
    ReceivedParts() = default;
    ReceivedParts(const ReceivedParts&) = delete;
    ReceivedParts& operator=(const ReceivedParts&) = delete;
    ~ReceivedParts() { Clear(); }

    void Append(const char* data, std::size_t size) {
        while (size > 0) {
            if (blocks_.empty() || blocks_.back().used == kBlockBytes) NewBlock();
            Block& block = blocks_.back();
            const std::size_t n = std::min(size, kBlockBytes - block.used);
            std::copy_n(data, n, block.data + block.used);
            block.used += n;
            data += n;
            size -= n;
        }
    }

    void Clear() {
        for (const Block& block : blocks_) munmap(block.data, kBlockBytes);
        blocks_.clear();
    }

    // The whole text with `room` bytes to spare; the blocks are gone after.
    std::string Take(std::size_t room) {
        std::size_t total = 0;
        for (const Block& block : blocks_) total += block.used;
        std::string text;
        text.reserve(total + room);
        for (Block& block : blocks_) {
            text.append(block.data, block.used);
            munmap(block.data, kBlockBytes);
            block.data = nullptr;
        }
        blocks_.clear();
        return text;
    }

private:
    static constexpr std::size_t kBlockBytes = 4U << 20;
    struct Block {
        char* data;
        std::size_t used;
    };
    void NewBlock() {
        blocks_.reserve(blocks_.size() + 1);
        void* pages = mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        blocks_.push_back({static_cast<char*>(pages), 0});
    }
    std::vector<Block> blocks_;
};

// Latin-1 bytes as UTF-8: those from 0x80 on take two bytes.
std::string Latin1ToUtf8(std::string bytes, std::size_t room) {
    const auto high = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }));
    if (high == 0) return bytes;
    std::string utf8;
    utf8.reserve(bytes.size() + high + room);
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80) {
            utf8 += b;
        } else {
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}

using controls::ReceivedSelection;
using End = ReceivedSelection::End;

// One transfer as a state machine on the event loop: the owner's answers
// arrive as events on the connection's socket, each step ends by waiting
// for the next, and a property is read one part of kReadUnits per turn of
// the loop. Only the X server's own replies are waited for in place.
class XcbTransfer final : public controls::SelectionTransfer {
public:
    XcbTransfer(std::unique_ptr<Connection> connection, const Atoms& atoms, xcb_window_t window,
                xcb_atom_t selection, xcb_timestamp_t time, std::size_t room, controls::SelectionDone done,
                TransferLimits limits)
        : connection_(std::move(connection)), c_(connection_->get()), atoms_(atoms), window_(window),
          selection_(selection), time_(time), room_(room), done_(std::move(done)),
          notifier_(std::make_unique<QSocketNotifier>(Xcb().get_file_descriptor(c_), QSocketNotifier::Read)) {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Guarded([this] { Pump(); }); });
        for (QTimer* timer : {&stall_, &total_, &resume_}) timer->setSingleShot(true);
        stall_.setInterval(limits.stall);
        total_.setInterval(limits.total);
        resume_.setInterval(0);
        QObject::connect(&stall_, &QTimer::timeout, this, [this] { Finish(End::Nothing); });
        QObject::connect(&total_, &QTimer::timeout, this, [this] { Finish(End::Nothing); });
        QObject::connect(&resume_, &QTimer::timeout, this, [this] { Guarded([this] { Resume(); }); });
        total_.start();
        Ask(atoms_[kTargets]);
        // Events the start left in the connection's queue are not announced
        // by the socket.
        resume_.start();
    }

private:
    enum class Step { AwaitNotify, Reading, AwaitPart, Done };

    template <class Work>
    void Guarded(Work&& work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            Finish(End::OutOfMemory);
        } catch (...) {
            Finish(End::Nothing);
        }
    }

    void Ask(xcb_atom_t target) {
        target_ = target;
        const bool targets = target == atoms_[kTargets];
        // TEXT is answered in a type of the owner's choice, which Qt reads
        // as Latin-1 whatever it is.
        expectedType_ = targets ? xcb_atom_t{XCB_ATOM_ATOM}
                        : target == atoms_[kText] ? xcb_atom_t{XCB_GET_PROPERTY_TYPE_ANY}
                                                  : target;
        expectedFormat_ = targets ? 32 : 8;
        spare_ = targets ? 0 : room_;
        incr_ = false;
        awaitingEcho_ = false;
        whole_ = std::string();
        parts_.Clear();
        received_ = 0;
        step_ = Step::AwaitNotify;
        Xcb().convert_selection(c_, window_, selection_, target, atoms_[kTransfer], time_);
        Xcb().flush(c_);
        stall_.start();
    }

    void Resume() {
        if (step_ == Step::Reading) ReadChunk();
        Pump();
    }

    // Handles what has come in, for at most a few milliseconds at a time so
    // that a flood of events cannot hold the loop either.
    void Pump() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
        while (step_ == Step::AwaitNotify || step_ == Step::AwaitPart) {
            if (std::chrono::steady_clock::now() > until) {
                resume_.start();
                return;
            }
            const XcbPtr<xcb_generic_event_t> event(Xcb().poll_for_event(c_));
            if (event == nullptr) {
                if (Xcb().connection_has_error(c_) != 0) Finish(End::Nothing);
                return;
            }
            Handle(*event);
        }
        if (step_ == Step::Reading) resume_.start();
    }

    void Handle(const xcb_generic_event_t& event) {
        if (EventType(event) == XCB_SELECTION_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (notify.requestor != window_ || notify.selection != selection_ || notify.target != target_ ||
                step_ != Step::AwaitNotify)
                return;
            stall_.start();
            // Refused. Without a list of targets Qt's clipboard finds no
            // text either: it is not asked, for the owner to stall it.
            if (notify.property == XCB_ATOM_NONE) return Finish(End::Nothing);
            if (notify.property != atoms_[kTransfer]) return Finish(End::Nothing);
            StartReading(false);
        } else if (EventType(event) == XCB_PROPERTY_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window != window_ || notify.atom != atoms_[kTransfer]) return;
            if (notify.state == XCB_PROPERTY_DELETE) {
                awaitingEcho_ = false;
                return;
            }
            // Before the notification the owner is writing the value; that
            // is no part.
            if (step_ != Step::AwaitPart) return;
            // A part written before the last one was deleted: what it
            // replaced or was appended to can no longer be told apart.
            if (awaitingEcho_) return Finish(End::Nothing);
            stall_.start();
            StartReading(true);
        }
    }

    void StartReading(bool part) {
        readingPart_ = part;
        offset_ = 0;
        step_ = Step::Reading;
        ReadChunk();
    }

    // One request's worth of the property: the first of a value tells its
    // type and whole size, which the X server holds, so it may be reserved.
    void ReadChunk() {
        const XcbPtr<xcb_get_property_reply_t> reply(Xcb().get_property_reply(
            c_, Xcb().get_property(c_, 0, window_, atoms_[kTransfer], XCB_GET_PROPERTY_TYPE_ANY, offset_, kReadUnits),
            nullptr));
        if (reply == nullptr) return Finish(End::Nothing);
        const auto length = static_cast<std::size_t>(Xcb().get_property_value_length(reply.get()));
        const char* const data = static_cast<const char*>(Xcb().get_property_value(reply.get()));
        const bool first = offset_ == 0;
        if (first && !readingPart_ && reply->type == atoms_[kIncr]) {
            // The size it announces, where it gives one (xclip does not), is a
            // lower bound the owner may make up: it is not reserved.
            if (length > 0 && reply->format != 32) return Finish(End::Nothing);
            incr_ = true;
            return EndOfValue();
        }
        if (first && readingPart_ && length == 0 && reply->bytes_after == 0) {
            // The closing empty part; a property no longer there is none.
            if (reply->type == XCB_ATOM_NONE) return Finish(End::Nothing);
            Xcb().delete_property(c_, window_, atoms_[kTransfer]);
            Xcb().flush(c_);
            return Complete(parts_.Take(spare_));
        }
        if ((expectedType_ != XCB_GET_PROPERTY_TYPE_ANY && reply->type != expectedType_) ||
            reply->format != expectedFormat_)
            return Finish(End::Nothing);
        if (received_ + length + reply->bytes_after > kMaxSelectionBytes) return Finish(End::OutOfMemory);
        if (!incr_) {
            if (first) whole_.reserve(length + reply->bytes_after + spare_);
            whole_.append(data, length);
        } else {
            parts_.Append(data, length);
        }
        received_ += length;
        if (reply->bytes_after > 0) {
            offset_ += static_cast<std::uint32_t>(length / 4);  // a whole request, so a multiple of 4
            stall_.start();
            return;  // the rest in the next turn
        }
        if (!incr_) {
            Xcb().delete_property(c_, window_, atoms_[kTransfer]);
            Xcb().flush(c_);
            return Complete(std::move(whole_));
        }
        EndOfValue();
    }

    // The INCR announcement or one part read: deleting it asks for the next.
    void EndOfValue() {
        Xcb().delete_property(c_, window_, atoms_[kTransfer]);
        Xcb().flush(c_);
        awaitingEcho_ = true;
        step_ = Step::AwaitPart;
    }

    void Complete(std::string bytes) {
        if (target_ != atoms_[kTargets]) {
            // As Qt reads its text forms: without one closing NUL, but for
            // the one that names its charset; STRING and TEXT as Latin-1.
            if (target_ == atoms_[kTextPlainUtf8]) return Finish(End::Text, std::move(bytes));
            if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
            if (target_ == atoms_[kText] || target_ == XCB_ATOM_STRING)
                return Finish(End::Text, Latin1ToUtf8(std::move(bytes), spare_));
            return Finish(End::Text, std::move(bytes));
        }
        std::vector<xcb_atom_t> targets(bytes.size() / sizeof(xcb_atom_t));
        std::copy_n(bytes.data(), targets.size() * sizeof(xcb_atom_t), reinterpret_cast<char*>(targets.data()));
        const auto offers = [&](xcb_atom_t target) {
            return target != XCB_ATOM_NONE && std::find(targets.begin(), targets.end(), target) != targets.end();
        };
        // In the order Qt asks for text in; where none is offered, Qt's
        // clipboard finds no text either.
        for (const xcb_atom_t target : {atoms_[kUtf8String], xcb_atom_t{XCB_ATOM_STRING}, atoms_[kText],
                                        atoms_[kTextPlainUtf8], atoms_[kTextPlain]})
            if (offers(target)) return Ask(target);
        Finish(End::Nothing);
    }

    // The report is the last thing done: its receiver may discard this.
    void Finish(End end, std::string bytes = {}) {
        if (step_ == Step::Done) return;
        step_ = Step::Done;
        for (QTimer* timer : {&stall_, &total_, &resume_}) timer->stop();
        notifier_->setEnabled(false);
        whole_ = std::string();
        parts_.Clear();
        const controls::SelectionDone done = std::move(done_);
        done(ReceivedSelection{end, std::move(bytes)});
    }

    std::unique_ptr<Connection> connection_;
    xcb_connection_t* c_;
    Atoms atoms_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    xcb_timestamp_t time_;
    std::size_t room_;
    controls::SelectionDone done_;
    // Declared after the connection, so that it goes before its socket does.
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer stall_, total_, resume_;

    Step step_ = Step::AwaitNotify;
    xcb_atom_t target_ = XCB_ATOM_NONE;
    xcb_atom_t expectedType_ = XCB_ATOM_NONE;
    std::uint8_t expectedFormat_ = 8;
    std::size_t spare_ = 0;  // room after the value now asked for
    bool incr_ = false;
    // Our deletion of the last part is not yet echoed: a new value now was
    // written without waiting for it.
    bool awaitingEcho_ = false;
    bool readingPart_ = false;
    std::uint32_t offset_ = 0;  // in 32-bit units
    std::size_t received_ = 0;
    std::string whole_;
    ReceivedParts parts_;
};

} // namespace

std::unique_ptr<controls::SelectionTransfer> StartUtf8SelectionTransfer(const std::string& displayName,
                                                                        controls::Selection which,
                                                                        std::size_t room,
                                                                        controls::SelectionDone done,
                                                                        TransferLimits limits) {
    if (LoadXcb() == nullptr) return nullptr;
    auto connection = std::make_unique<Connection>(displayName);
    xcb_connection_t* const c = connection->get();
    const xcb_screen_t* const screen = connection->Screen();
    if (connection->Broken() || screen == nullptr) return nullptr;
    const std::optional<Atoms> atoms = InternAtoms(c);
    if (!atoms) return nullptr;
    const xcb_atom_t selection =
        which == controls::Selection::Primary ? xcb_atom_t{XCB_ATOM_PRIMARY} : (*atoms)[kClipboard];
    const XcbPtr<xcb_get_selection_owner_reply_t> owner(
        Xcb().get_selection_owner_reply(c, Xcb().get_selection_owner(c, selection), nullptr));
    if (owner == nullptr || owner->owner == XCB_WINDOW_NONE) return nullptr;
    const xcb_window_t window = CreateRequestor(c, *screen);
    const xcb_timestamp_t time = ServerTime(c, window, (*atoms)[kTime]);
    return std::make_unique<XcbTransfer>(std::move(connection), *atoms, window, selection, time, room,
                                         std::move(done), limits);
}

namespace {

// A paste that ends with nothing, reported from the event loop as a
// transfer's end is.
class NothingTransfer final : public controls::SelectionTransfer {
public:
    explicit NothingTransfer(controls::SelectionDone done) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(ReceivedSelection{End::Nothing, {}}); });
    }
};

} // namespace

std::unique_ptr<controls::SelectionTransfer> XSelectionReader::Start(controls::Selection which, std::size_t room,
                                                                      controls::SelectionDone done) {
    if (qGuiApp == nullptr || qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr ||
        LoadXcb() == nullptr)
        return nullptr;
    auto transfer = StartUtf8SelectionTransfer({}, which, room, done, limits_);
    if (transfer == nullptr) return std::make_unique<NothingTransfer>(std::move(done));
    return transfer;
}

controls::SelectionReader& PlatformSelectionReader() {
    static XSelectionReader reader;
    return reader;
}

} // namespace dentaku::platform
