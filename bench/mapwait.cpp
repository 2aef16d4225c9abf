// dentaku-mapwait: times a program's windows as the X server maps them.
//
//   dentaku-mapwait start [--name TITLE] -- PROGRAM [ARGS...]
//       Starts PROGRAM and waits until a top-level window titled TITLE
//       (default "Form1") is mapped and viewable. Prints
//           map_ms=<ms from exec to the map> rss_kib=<VmRSS of PROGRAM as the
//           map is seen>
//           shmem_kib=<the part of it in shared memory: the window's backing
//           store, as far as the program has painted it>
//       and ends PROGRAM. With --smaps FILE, /proc/PID/smaps as the map is
//       seen goes to FILE (bench/startup_pages compares them).
//   dentaku-mapwait errorbox [--name TITLE] [--settle MS] -- PROGRAM [ARGS...]
//       Starts PROGRAM, waits for its window, clicks into the entry box at
//       (168,72)+(10,10), presses Ctrl+V (the clipboard must already hold the
//       text: xclip), waits MS milliseconds (default 2000) for the paste, then
//       clicks "+" at (168,112)+(37,12) and waits for a new top-level window
//       (the error box) to be mapped and viewable. Prints
//           box_ms=<ms from the click to the box> rss_kib=<VmRSS then>
//           box_size=<the box's width>x<height>
//       and ends PROGRAM.
// Positions are in the window's client area, which under a bare X server
// (no window manager) starts at the window's origin.
//
// The wait is on MapNotify events of the root window's children, selected
// before the program starts, so nothing is polled and no map is missed.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <iterator>
#include <thread>
#include <utility>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A field of /proc/PID/status in KiB ("VmRSS:", "RssShmem:"), or -1.
long StatusKib(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return -1;
}

long VmRssKib(pid_t pid) { return StatusKib(pid, "VmRSS:"); }

std::string WindowName(Display* display, Window window) {
    std::string name;
    XTextProperty property;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetTextProperty(display, window, &property, netWmName) != 0 ||
        XGetWMName(display, window, &property) != 0) {
        if (property.value != nullptr) {
            name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
        }
    }
    return name;
}

// The process that made the window (_NET_WM_PID, which Qt sets), or -1.
long WindowPid(Display* display, Window window) {
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1) pid = *reinterpret_cast<const long*>(data);
        XFree(data);
    }
    return pid;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The program's memory then.
struct Memory {
    long rssKib = -1;
    long shmemKib = -1;
    std::string smaps;  // only when asked for: reading it takes a while
};

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Memory MemoryOf(pid_t pid, bool withSmaps) {
    Memory memory{VmRssKib(pid), StatusKib(pid, "RssShmem:"), {}};
    if (withSmaps) memory.smaps = FileText("/proc/" + std::to_string(pid) + "/smaps");
    return memory;
}

// Waits for a top-level window of the program to be mapped: one titled name,
// or, with name empty, any window but except. Windows of other programs on
// the same display do not count. Returns it, or 0 when the program ended or
// the time ran out. The time and the program's memory are taken as the map
// is seen, before the round trips that check whose window it is: the program
// runs on meanwhile, painting, and by how much varies from start to start.
Window WaitForMap(Display* display, pid_t pid, const std::string& name, Window except,
                  Clock::time_point& mappedAt, Memory& memoryAtMap, bool withSmaps = false) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    const int fd = ConnectionNumber(display);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect) continue;
            const Clock::time_point at = Clock::now();
            Memory memory = MemoryOf(pid, withSmaps);
            const Window w = event.xmap.window;
            // A window without _NET_WM_PID (an Xt program's, such as xcalc's)
            // is known by its title alone: the display is the benchmark's.
            const long owner = WindowPid(display, w);
            if (w == except || (owner != pid && (owner != -1 || name.empty()))) continue;
            if (!name.empty() && WindowName(display, w) != name) continue;
            if (!Viewable(display, w)) continue;
            mappedAt = at;
            memoryAtMap = std::move(memory);
            return w;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return 0;
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval timeout{0, 20000};
        select(fd + 1, &read, nullptr, nullptr, &timeout);
    }
    return 0;
}

void Click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// Ends the program at once with a signal neither it nor the bare window
// handles, so that neither runs on past the moment measured: dentaku ends on
// SIGTERM through its event loop, painting and cleaning up first, which
// would count against it under callgrind. SIGUSR1 ends a process without a
// core dump, and valgrind still writes its counts.
void End(pid_t pid) {
    kill(pid, SIGUSR1);
    int status;
    waitpid(pid, &status, 0);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: dentaku-mapwait start|errorbox [--name TITLE] [--settle MS] [--smaps FILE] -- PROGRAM [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    if (mode != "start" && mode != "errorbox") return Usage();
    std::string name = "Form1";
    long settleMs = 2000;
    std::string smapsFile;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
            settleMs = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--smaps") == 0 && i + 1 < argc) {
            smapsFile = argv[++i];
        } else {
            return Usage();
        }
    }
    if (i + 1 >= argc) return Usage();
    char** program = argv + i + 1;

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "dentaku-mapwait: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    pid_t pid;
    const Clock::time_point started = Clock::now();
    if (posix_spawnp(&pid, program[0], nullptr, nullptr, program, environ) != 0) {
        std::perror("dentaku-mapwait: posix_spawnp");
        return 1;
    }
    Clock::time_point mapped;
    Memory atMap;
    const Window window = WaitForMap(display, pid, name, None, mapped, atMap, !smapsFile.empty());
    if (window == 0) {
        std::fprintf(stderr, "dentaku-mapwait: no window \"%s\" appeared\n", name.c_str());
        End(pid);
        return 1;
    }
    if (mode == "start") {
        if (!smapsFile.empty()) std::ofstream(smapsFile) << atMap.smaps;
        std::printf("map_ms=%.3f rss_kib=%ld shmem_kib=%ld\n", Ms(started, mapped), atMap.rssKib,
                    atMap.shmemKib);
        End(pid);
        return 0;
    }

    // Input to a window that has only just been mapped can be dropped; the
    // pauses before the timed click are not part of what is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    Click(display, x + 168 + 10, y + 72 + 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    XSync(display, False);
    while (XPending(display) > 0) {  // maps so far are not the box
        XEvent event;
        XNextEvent(display, &event);
    }
    const Clock::time_point clicked = Clock::now();
    Click(display, x + 168 + 37, y + 112 + 12);
    Clock::time_point boxMapped;
    Memory atBoxMap;
    const Window box = WaitForMap(display, pid, "", window, boxMapped, atBoxMap);
    const long boxRss = VmRssKib(pid);
    if (box == 0) {
        std::fprintf(stderr, "dentaku-mapwait: no error box appeared\n");
        End(pid);
        return 1;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, box, &attributes);
    std::printf("box_ms=%.3f rss_kib=%ld box_size=%dx%d\n", Ms(clicked, boxMapped), boxRss,
                attributes.width, attributes.height);
    End(pid);
    return 0;
}
