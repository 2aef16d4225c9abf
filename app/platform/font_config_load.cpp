#include "font_config_load.h"

#include "loaded_library.h"

#include <locale.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace dentaku::app {

namespace {

using FcInitFunction = int();

// Far more than fontconfig's parser needs; only the pages it touches are
// resident, and all of them are unmapped once it is done.
constexpr std::size_t kStackBytes = std::size_t{1} << 20;

struct Load {
    FcInitFunction* init = nullptr;
    pthread_t thread{};
    void* stack = nullptr;
    bool running = false;
};
Load load;

void* LoadFontConfig(void*) {
    // A locale of the thread's own: Qt sets the process's locale meanwhile,
    // and the parser reads the decimal point of the locale in force.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c != static_cast<locale_t>(nullptr)) uselocale(c);
    load.init();
    if (c != static_cast<locale_t>(nullptr)) {
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(c);
    }
    return nullptr;
}

// On one processor the load would only take turns with the display
// connection, and delay each of its round trips to the display server.
// (The system call itself: the C library's wrapper lies among code nothing
// else runs at start-up, and would make a block of it resident.)
bool MoreThanOneProcessor() {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    return syscall(SYS_sched_getaffinity, 0, sizeof processors, &processors) > 0 && CPU_COUNT(&processors) > 1;
}

} // namespace

void StartLoadingFontConfig() {
    if (load.running || !MoreThanOneProcessor()) return;
    load.init = LoadedSymbol<FcInitFunction>("libfontconfig.so.1", "FcInit");
    if (load.init == nullptr) return;
    // A stack of the thread's own, given back when it ends: the system's
    // thread stacks stay cached, and resident, after their thread.
    void* const stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mprotect(stack, page, PROT_NONE);  // the guard below the stack
    pthread_attr_t attributes;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        started = pthread_attr_setstack(&attributes, stack, kStackBytes) == 0 &&
                  pthread_create(&load.thread, &attributes, &LoadFontConfig, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        munmap(stack, kStackBytes);
        return;
    }
    load.stack = stack;
    load.running = true;
}

void AwaitFontConfig() {
    if (!load.running) return;
    pthread_join(load.thread, nullptr);
    munmap(load.stack, kStackBytes);
    load.stack = nullptr;
    load.running = false;
}

} // namespace dentaku::app
