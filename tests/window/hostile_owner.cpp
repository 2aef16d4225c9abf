// dentaku-hostile-owner: another X client as a hostile program on the same
// desktop would be, for the paste tests.
//
//   dentaku-hostile-owner own MODE primary|clipboard
//       holds the selection and answers every request for UTF8_STRING in MODE:
//         endless       INCR parts of 4 KiB, one each 5 ms after the delete, without end
//         flood         INCR parts of 256 KiB as fast as they are taken, without end
//         drip          INCR parts of one byte, each 4 s after the delete
//         slow          INCR parts "4" and "2", each 1 s after the delete
//         lying-size    INCR announcing 0xFFFFFFFF bytes, then "42"
//         no-handshake  INCR parts "12" and "34" written without waiting for the delete
//         format-32     "42" as UTF8_STRING in format 32
//         targets-string  the list of targets as STRING
//         no-targets    no list of targets; "42" to a request for UTF8_STRING
//       prints "ready" once it owns the selection, and runs until ended.
//   dentaku-hostile-owner ping WINDOW MS [crowd|patient]
//       sends _NET_WM_PING to WINDOW every 20 ms for MS milliseconds and
//       prints "answered A of S, slowest T ms", an answer later than 1 s
//       counting as none (patient: each answer waited for however long);
//       with crowd, first opens idle connections until the X server takes
//       no more clients, prints "crowded N" and holds them to the end.
//   dentaku-hostile-owner junk WINDOW N
//       sends WINDOW N client messages of a type it does not know, as fast as
//       the X server takes them.
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Waits for the connection's socket until `deadline`; false when it broke.
bool WaitUntil(xcb_connection_t* c, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&socket, 1, static_cast<int>(std::max<long long>(left, 0)));
    return xcb_connection_has_error(c) == 0;
}

// One requestor's INCR transfer.
struct Incr {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    int sent = 0;                  // parts written
    Clock::time_point due{};       // when the next part is to be written
    bool waiting = true;           // for the requestor's delete
};

struct Owner {
    xcb_connection_t* c;
    std::string mode;
    xcb_atom_t targets, utf8, incr;
    std::map<xcb_window_t, Incr> transfers;

    void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    void Write(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format, std::uint8_t mode_,
               const std::string& bytes) {
        xcb_change_property(c, mode_, window, property, type, format,
                            static_cast<std::uint32_t>(bytes.size() / (format / 8)), bytes.data());
    }

    void Request(const xcb_selection_request_event_t& request) {
        const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        if (request.target == targets && mode == "no-targets") {
            Notify(request, XCB_ATOM_NONE);
        } else if (request.target == targets) {
            if (mode == "targets-string") {
                Write(request.requestor, property, XCB_ATOM_STRING, 8, XCB_PROP_MODE_REPLACE, "UTF8_STRING");
            } else {
                const xcb_atom_t list[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, list);
            }
            Notify(request, property);
        } else if (request.target != utf8) {
            Notify(request, XCB_ATOM_NONE);
        } else if (mode == "format-32" || mode == "no-targets") {
            if (mode == "format-32")
                Write(request.requestor, property, utf8, 32, XCB_PROP_MODE_REPLACE, std::string("42\0\0", 4));
            else
                Write(request.requestor, property, utf8, 8, XCB_PROP_MODE_REPLACE, "42");
            Notify(request, property);
        } else {
            // Every other mode answers in parts: the requestor's deletes are
            // to be seen.
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
            const std::uint32_t size = mode == "lying-size" ? 0xFFFFFFFFU : 0;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
            transfers[request.requestor] = Incr{request.requestor, property, utf8};
            Notify(request, property);
        }
        xcb_flush(c);
    }

    // The part after `sent` parts, empty at the end.
    std::string Part(int sent) const {
        if (mode == "endless") return std::string(4096, static_cast<char>('0' + sent % 10));
        if (mode == "flood") return std::string(256 * 1024, '7');
        if (mode == "drip") return "5";
        if (mode == "slow") return sent == 0 ? "4" : sent == 1 ? "2" : "";
        if (mode == "lying-size") return sent == 0 ? "42" : "";
        return sent == 0 ? "12" : "";  // no-handshake writes "34" beside the first
    }

    std::chrono::milliseconds Pause() const {
        if (mode == "endless") return std::chrono::milliseconds(5);
        if (mode == "drip") return std::chrono::milliseconds(4000);
        if (mode == "slow") return std::chrono::milliseconds(1000);
        return std::chrono::milliseconds(0);
    }

    void Deleted(const xcb_property_notify_event_t& event) {
        const auto it = transfers.find(event.window);
        if (it == transfers.end() || event.atom != it->second.property || event.state != XCB_PROPERTY_DELETE) return;
        it->second.waiting = false;
        it->second.due = Clock::now() + (it->second.sent == 0 ? std::chrono::milliseconds(0) : Pause());
    }

    // Writes the parts that are due; the time of the next one.
    Clock::time_point WriteDue() {
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (auto it = transfers.begin(); it != transfers.end();) {
            Incr& t = it->second;
            if (t.waiting || t.due > Clock::now()) {
                if (!t.waiting) next = std::min(next, t.due);
                ++it;
                continue;
            }
            const std::string part = Part(t.sent);
            Write(t.requestor, t.property, t.type, 8, XCB_PROP_MODE_REPLACE, part);
            if (mode == "no-handshake" && t.sent == 0)
                Write(t.requestor, t.property, t.type, 8, XCB_PROP_MODE_APPEND, "34");
            ++t.sent;
            t.waiting = true;
            xcb_flush(c);
            if (part.empty()) it = transfers.erase(it);
            else ++it;
        }
        return next;
    }
};

int Own(const std::string& mode, const std::string& which) {
    // Given back on every return: the error connection too.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    xcb_connection_t* const c = connection.get();
    if (xcb_connection_has_error(c) != 0) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      0, nullptr);
    const xcb_atom_t selection = which == "primary" ? xcb_atom_t{XCB_ATOM_PRIMARY} : Atom(c, "CLIPBOARD");
    Owner owner{c, mode, Atom(c, "TARGETS"), Atom(c, "UTF8_STRING"), Atom(c, "INCR"), {}};
    // Asked again for a while: the last owner, just ended, may still be
    // giving the selection up, at the same server time.
    bool holding = false;
    for (int attempt = 0; attempt < 100 && !holding; ++attempt) {
        if (attempt > 0) WaitUntil(c, Clock::now() + std::chrono::milliseconds(20));
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> held(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
        if (held == nullptr) return 1;
        holding = held->owner == window;
    }
    if (!holding) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            switch (event->response_type & 0x7F) {
            case XCB_SELECTION_REQUEST:
                owner.Request(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                break;
            case XCB_PROPERTY_NOTIFY:
                owner.Deleted(*reinterpret_cast<xcb_property_notify_event_t*>(event));
                break;
            case XCB_SELECTION_CLEAR:
                return 0;
            default:
                break;
            }
        }
        if (!WaitUntil(c, owner.WriteDue())) return 0;
    }
}

// Connections opened until the X server refuses one, held until destroyed.
class Crowd {
public:
    Crowd() {
        for (;;) {
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(c) != 0) {
                xcb_disconnect(c);
                break;
            }
            // A connection the server takes is only sure once it answers.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            if (xcb_connection_has_error(c) != 0) {
                xcb_disconnect(c);
                break;
            }
            held_.push_back(c);
        }
    }
    ~Crowd() {
        for (xcb_connection_t* c : held_) xcb_disconnect(c);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;
    std::size_t Size() const { return held_.size(); }

private:
    std::vector<xcb_connection_t*> held_;
};

int Junk(xcb_window_t target, int count) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    xcb_connection_t* const c = connection.get();
    if (xcb_connection_has_error(c) != 0) return 1;
    const xcb_atom_t junk = Atom(c, "DENTAKU_JUNK_MESSAGE");
    for (int i = 0; i < count; ++i) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = junk;
        message.data.data32[0] = static_cast<std::uint32_t>(i);
        xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // all of them sent
    return xcb_connection_has_error(c) != 0 ? 1 : 0;
}

int Ping(xcb_window_t target, int milliseconds, bool crowd, bool patient) {
    // Given back on every return: the error connection too.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    xcb_connection_t* const c = connection.get();
    if (xcb_connection_has_error(c) != 0) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The answer comes to the root window, for the window manager (Qt
    // sends it for structure changes there).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
    std::unique_ptr<Crowd> crowded;
    if (crowd) {
        crowded = std::make_unique<Crowd>();
        std::printf("crowded %zu\n", crowded->Size());
        std::fflush(stdout);
    }
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    int sent = 0, answered = 0;
    double slowest = 0;
    while (Clock::now() < end) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = static_cast<std::uint32_t>(++sent);
        message.data.data32[2] = target;
        const auto at = Clock::now();
        xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        // An answer later than a second counts as none.
        const auto giveUp = at + (patient ? std::chrono::seconds(60) : std::chrono::seconds(1));
        bool back = false;
        while (!back && Clock::now() < giveUp) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && answer->data.data32[0] == ping &&
                    answer->data.data32[1] == static_cast<std::uint32_t>(sent) && answer->window == root)
                    back = true;
            }
            if (!back && !WaitUntil(c, giveUp)) return 1;
        }
        if (back) {
            ++answered;
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - at).count());
        } else {
            slowest = std::max(slowest, patient ? 60000.0 : 1000.0);
        }
        const auto next = at + std::chrono::milliseconds(20);
        while (Clock::now() < next) WaitUntil(c, next);
        // Events that came meanwhile are old answers.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
    }
    std::printf("answered %d of %d, slowest %.1f ms\n", answered, sent, slowest);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "own") return Own(args[1], args[2]);
    const auto window = [&] { return static_cast<xcb_window_t>(std::strtoul(args[1].c_str(), nullptr, 0)); };
    if ((args.size() == 3 || (args.size() == 4 && (args[3] == "crowd" || args[3] == "patient"))) &&
        args[0] == "ping")
        return Ping(window(), std::atoi(args[2].c_str()), args.size() == 4 && args[3] == "crowd",
                    args.size() == 4 && args[3] == "patient");
    if (args.size() == 3 && args[0] == "junk") return Junk(window(), std::atoi(args[2].c_str()));
    std::fprintf(stderr,
                 "usage: dentaku-hostile-owner own MODE primary|clipboard | ping WINDOW MS [crowd|patient] | "
                 "junk WINDOW N\n");
    return 2;
}
