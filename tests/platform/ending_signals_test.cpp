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

// The loader catches the signals before main runs: no call needed.
TEST(EndingSignals, AreCaughtBeforeMain) {
    EXPECT_EXIT(raise(SIGTERM), testing::ExitedWithCode(0), "");
}

} // namespace
