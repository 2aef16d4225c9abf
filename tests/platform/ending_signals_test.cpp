// The ending signals in each phase of a program's life: before any event
// loop, while one serves them, while one is stuck, and after the main loop.
// Each case runs in a process of its own, whose exit code tells how it ended.
#include "platform/ending_signals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using dentaku::platform::CatchEndingSignals;
using dentaku::platform::ServeEndingSignals;

constexpr int kServedByTheLoop = 7;
constexpr int kSignalIgnored = 9;

void EndFromTheLoop() { std::_Exit(kServedByTheLoop); }

// Runs the main loop: `during` runs in it, and a second later it quits.
void RunLoop(void (*during)()) {
    int argc = 1;
    char name[] = "ending_signals_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    CatchEndingSignals();
    ServeEndingSignals(application, EndFromTheLoop);
    QTimer::singleShot(0, &application, during);
    QTimer::singleShot(1000, &application, &QCoreApplication::quit);
    QCoreApplication::exec();
}

struct Case {
    const char* name;
    void (*run)();
    int exitCode;
};

const Case kCases[] = {
    {"before any loop: at once, code 0",
     [] {
         CatchEndingSignals();
         raise(SIGTERM);
         std::_Exit(kSignalIgnored);
     },
     0},
    {"the application object made, no loop yet",
     [] {
         int argc = 1;
         char name[] = "ending_signals_test";
         char* argv[] = {name, nullptr};
         QCoreApplication application(argc, argv);
         ServeEndingSignals(application, EndFromTheLoop);
         raise(SIGINT);
         std::_Exit(kSignalIgnored);
     },
     0},
    {"while the loop serves: from the loop",
     [] {
         RunLoop([] { raise(SIGHUP); });
         std::_Exit(kSignalIgnored);
     },
     kServedByTheLoop},
    {"the loop stuck: code 0 a few seconds on",
     [] {
         RunLoop([] {
             raise(SIGTERM);
             std::this_thread::sleep_for(std::chrono::seconds(30));
         });
         std::_Exit(kSignalIgnored);
     },
     0},
    {"after the main loop: at once, code 0",
     [] {
         RunLoop([] {});
         raise(SIGTERM);
         std::_Exit(kSignalIgnored);
     },
     0},
};

TEST(EndingSignals, EndTheProgramInEveryPhase) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(c.exitCode), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// Every signal whose default would end the program, as the loop serves it;
// SIGPIPE ends nothing; SIGQUIT keeps its core dump. (Not SIGPROF:
// GoogleTest starts its death tests' processes with it ignored, which the
// program then leaves as it is; the program's own test sends it.)
struct SignalCase {
    const char* name;
    int signal;
};
const SignalCase kEndingSignals[] = {
    {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},     {"SIGINT", SIGINT},   {"SIGUSR1", SIGUSR1},
    {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},   {"SIGVTALRM", SIGVTALRM}, {"SIGXCPU", SIGXCPU},
    {"SIGXFSZ", SIGXFSZ},     {"SIGPOLL", SIGPOLL},   {"SIGPWR", SIGPWR},       {"SIGRTMIN", SIGRTMIN},
    {"SIGRTMAX", SIGRTMAX},
#ifdef SIGSTKFLT
    {"SIGSTKFLT", SIGSTKFLT},
#endif
};

int raised = 0;

TEST(EndingSignals, EachEndingSignalIsServedSigpipeIgnoredSigquitDumps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SignalCase& c : kEndingSignals) {
        SCOPED_TRACE(c.name);
        raised = c.signal;
        EXPECT_EXIT(
            {
                RunLoop([] { raise(raised); });
                std::_Exit(kSignalIgnored);
            },
            testing::ExitedWithCode(kServedByTheLoop), "");
    }
    EXPECT_EXIT(
        {
            RunLoop([] { raise(SIGPIPE); });
            std::_Exit(kSignalIgnored);
        },
        testing::ExitedWithCode(kSignalIgnored), "")
        << "SIGPIPE";
    EXPECT_EXIT(
        {
            RunLoop([] { raise(SIGQUIT); });
            std::_Exit(kSignalIgnored);
        },
        testing::KilledBySignal(SIGQUIT), "")
        << "SIGQUIT";
}

// The loader catches the signals before main runs: no call needed.
TEST(EndingSignals, AreCaughtBeforeMain) {
    for (const SignalCase& c : kEndingSignals) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(raise(c.signal), testing::ExitedWithCode(0), "");
    }
}

} // namespace
