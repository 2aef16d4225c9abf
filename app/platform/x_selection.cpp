#include "x_selection.h"
#include "selection_reader.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include "loaded_library.h"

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

// How long an owner may take for each answer: as long as Qt's clipboard
// waits.
constexpr std::chrono::milliseconds kOwnerTimeout{5000};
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

enum AtomName { kClipboard, kTargets, kUtf8String, kText, kTextPlainUtf8, kIncr, kTransfer, kAtomCount };
constexpr std::array<std::string_view, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "UTF8_STRING", "TEXT", "text/plain;charset=utf-8", "INCR", "DENTAKU_SELECTION",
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
    const auto deadline = std::chrono::steady_clock::now() + kOwnerTimeout;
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

enum class Answer { Sent, Refused, Silent };

// Asks the owner to put the selection in `target` into `property`.
Answer Convert(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection, xcb_atom_t target,
               xcb_atom_t property, xcb_timestamp_t time) {
    Xcb().convert_selection(c, window, selection, target, property, time);
    const XcbPtr<xcb_generic_event_t> event = WaitFor(c, [&](const xcb_generic_event_t& e) {
        return EventType(e) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<const xcb_selection_notify_event_t&>(e).requestor == window;
    });
    if (event == nullptr) return Answer::Silent;
    return reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE
               ? Answer::Refused
               : Answer::Sent;
}

struct PropertyHead {
    xcb_atom_t type;
    std::uint32_t bytes;
};

std::optional<PropertyHead> Head(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    const XcbPtr<xcb_get_property_reply_t> reply(Xcb().get_property_reply(
        c, Xcb().get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (reply == nullptr) return std::nullopt;
    return PropertyHead{reply->type, reply->bytes_after};
}

// Hands the property's whole value to `append(data, size)`, part by part.
template <class Append>
bool ReadProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, Append&& append) {
    std::uint32_t offset = 0;  // in 32-bit units
    for (;;) {
        const XcbPtr<xcb_get_property_reply_t> reply(Xcb().get_property_reply(
            c, Xcb().get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kReadUnits), nullptr));
        if (reply == nullptr) return false;
        const int length = Xcb().get_property_value_length(reply.get());
        append(static_cast<const char*>(Xcb().get_property_value(reply.get())), static_cast<std::size_t>(length));
        if (reply->bytes_after == 0) return true;
        offset += static_cast<std::uint32_t>(length) / 4;  // a whole part, so a multiple of 4
    }
}

bool AppendProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, std::string& out) {
    return ReadProperty(c, window, property, [&](const char* data, std::size_t size) { out.append(data, size); });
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
    ~ReceivedParts() {
        for (const Block& block : blocks_) munmap(block.data, kBlockBytes);
    }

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

// The value sent into `property`, also when it comes in parts (INCR: the
// owner sends the next part each time the last one has been deleted).
// Empty when the transfer breaks off, as Qt's clipboard gives then.
std::string ReceiveProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, const Atoms& atoms,
                            std::size_t room) {
    const std::optional<PropertyHead> head = Head(c, window, property);
    std::string bytes;
    if (!head) return bytes;
    if (head->type != atoms[kIncr]) {
        bytes.reserve(head->bytes + room);
        const bool whole = AppendProperty(c, window, property, bytes);
        Xcb().delete_property(c, window, property);
        Xcb().flush(c);
        if (!whole) bytes = std::string();
        return bytes;
    }
    // The INCR property holds a lower bound of the size, where the owner
    // gives one: the parts then go straight into their place.
    std::string bound;
    if (!AppendProperty(c, window, property, bound)) return bytes;
    std::uint32_t lowerBound = 0;
    if (bound.size() >= sizeof lowerBound) std::copy_n(bound.data(), sizeof lowerBound, reinterpret_cast<char*>(&lowerBound));
    ReceivedParts parts;
    const bool sized = lowerBound > 0;
    if (sized) bytes.reserve(lowerBound + room);
    const auto append = [&](const char* data, std::size_t size) {
        if (sized) bytes.append(data, size);
        else parts.Append(data, size);
    };
    Xcb().delete_property(c, window, property);  // starts the transfer
    for (;;) {
        const XcbPtr<xcb_generic_event_t> event = WaitFor(c, [&](const xcb_generic_event_t& e) {
            if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return notify.window == window && notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (event == nullptr) return std::string();
        const std::optional<PropertyHead> part = Head(c, window, property);
        if (!part) return std::string();
        const bool last = part->bytes == 0;
        if (!last && !ReadProperty(c, window, property, append)) return std::string();
        Xcb().delete_property(c, window, property);
        Xcb().flush(c);
        if (last) return sized ? std::move(bytes) : parts.Take(room);
    }
}

// The targets the owner offers; nullopt when it offers none.
std::optional<std::vector<xcb_atom_t>> Targets(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection,
                                               const Atoms& atoms, xcb_timestamp_t time, bool& silent) {
    const Answer answer = Convert(c, window, selection, atoms[kTargets], atoms[kTransfer], time);
    silent = answer == Answer::Silent;
    if (answer != Answer::Sent) return std::nullopt;
    const std::string list = ReceiveProperty(c, window, atoms[kTransfer], atoms, 0);
    std::vector<xcb_atom_t> targets(list.size() / sizeof(xcb_atom_t));
    std::copy_n(list.data(), targets.size() * sizeof(xcb_atom_t), reinterpret_cast<char*>(targets.data()));
    return targets;
}

} // namespace

std::optional<Utf8SelectionBytes> ReadUtf8Selection(const std::string& displayName, Selection which,
                                                    std::size_t room) {
    if (LoadXcb() == nullptr) return std::nullopt;
    const Connection connection(displayName);
    xcb_connection_t* const c = connection.get();
    const xcb_screen_t* const screen = connection.Screen();
    if (connection.Broken() || screen == nullptr) return std::nullopt;
    const std::optional<Atoms> atoms = InternAtoms(c);
    if (!atoms) return std::nullopt;
    const xcb_atom_t selection = which == Selection::Primary ? xcb_atom_t{XCB_ATOM_PRIMARY} : (*atoms)[kClipboard];

    const XcbPtr<xcb_get_selection_owner_reply_t> owner(
        Xcb().get_selection_owner_reply(c, Xcb().get_selection_owner(c, selection), nullptr));
    if (owner == nullptr || owner->owner == XCB_WINDOW_NONE) return std::nullopt;

    const xcb_window_t window = CreateRequestor(c, *screen);
    const xcb_atom_t property = (*atoms)[kTransfer];
    const xcb_timestamp_t time = ServerTime(c, window, property);
    bool silent = false;
    const std::optional<std::vector<xcb_atom_t>> targets = Targets(c, window, selection, *atoms, time, silent);
    if (silent) return Utf8SelectionBytes{};
    if (!targets) return std::nullopt;
    const auto offers = [&](xcb_atom_t target) {
        return target != XCB_ATOM_NONE && std::find(targets->begin(), targets->end(), target) != targets->end();
    };
    xcb_atom_t target = XCB_ATOM_NONE;
    if (offers((*atoms)[kUtf8String])) target = (*atoms)[kUtf8String];
    else if (!offers(XCB_ATOM_STRING) && !offers((*atoms)[kText]) && offers((*atoms)[kTextPlainUtf8]))
        target = (*atoms)[kTextPlainUtf8];
    if (target == XCB_ATOM_NONE) return std::nullopt;

    Utf8SelectionBytes result;
    result.utf8String = target == (*atoms)[kUtf8String];
    if (Convert(c, window, selection, target, property, time) == Answer::Sent)
        result.bytes = ReceiveProperty(c, window, property, *atoms, room);
    return result;
}

std::optional<Utf8SelectionBytes> XSelectionReader::ReadUtf8(Selection which, std::size_t room) {
    if (qGuiApp == nullptr || qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr)
        return std::nullopt;
    return ReadUtf8Selection({}, which, room);
}

controls::SelectionReader& PlatformSelectionReader() {
    static XSelectionReader reader;
    return reader;
}

} // namespace dentaku::platform
