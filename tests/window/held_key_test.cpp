// Keys held down on a focused button, pressed through the X server (XTest)
// so that its own auto-repeat runs, while busy processes load every core:
// Space presses the button once, on release, however long it is held; Enter
// presses it once per repeat.
#include "form/Unit1.h"
#include "shell/application.h"
#include "fake_keyboard.h"

#include <QPushButton>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One spinning process per core beside the test, ended with it (also if the
// test itself dies: the kernel kills them with their parent).
class CpuLoad {
public:
    CpuLoad() {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        const pid_t parent = getpid();
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) Spin(parent);
            if (pid > 0) spinners_.push_back(pid);
        }
    }
    ~CpuLoad() {
        for (const pid_t pid : spinners_) kill(pid, SIGKILL);
        for (const pid_t pid : spinners_) waitpid(pid, nullptr, 0);
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

private:
    [[noreturn]] static void Spin(pid_t parent) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);  // the parent died before the line above
        volatile unsigned long turns = 0;
        for (;;) turns = turns + 1;
    }
    std::vector<pid_t> spinners_;
};

// Counts the key events that reach one widget.
class KeyCounter : public QObject {
public:
    KeyCounter(QWidget* widget, int key) : key_(key) { widget->installEventFilter(this); }
    int presses = 0;
    int releases = 0;
    bool sentinelSeen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == key_) ++(event->type() == QEvent::KeyPress ? presses : releases);
        if (key == Qt::Key_Shift && event->type() == QEvent::KeyRelease) sentinelSeen = true;
        return false;
    }

private:
    int key_;
};

class HeldKey : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyboard.IsOpen());
        Form1 = form = new TForm1;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // "=" with nothing pending and an empty entry changes nothing, so
        // it can be pressed any number of times without an error box.
        form->Button2->setFocus(Qt::TabFocusReason);
        QObject::connect(form->Button2, &QPushButton::clicked, [this] { ++clicks; });
    }
    void TearDown() override {
        delete form;
        Form1 = nullptr;
    }

    // Holds the key for `duration` while the program handles what arrives,
    // lets it go, and waits until a Shift tapped after it has arrived too:
    // the server delivers one keyboard's events in order, so by then every
    // event of the hold has been handled.
    void Hold(const char* key, std::chrono::milliseconds duration, KeyCounter& counter) {
        counter.sentinelSeen = false;
        keyboard.Press(key);
        QTest::qWait(static_cast<int>(duration.count()));
        keyboard.Release(key);
        keyboard.Press("Shift_L");
        keyboard.Release("Shift_L");
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.sentinelSeen; }, 30000));
    }

    FakeKeyboard keyboard;
    TForm1* form = nullptr;
    int clicks = 0;
};

TEST_F(HeldKey, SpacePressesOnceOnReleaseHoweverLongAndBusy) {
    KeyCounter space(form->Button2, Qt::Key_Space);
    CpuLoad load;
    for (const auto duration : {1000ms, 2500ms, 4000ms, 6000ms}) {
        clicks = space.presses = space.releases = 0;
        Hold("space", duration, space);
        // The server repeated the key, so the hold was a real one; and the
        // repeats came as presses alone, with no release to mistake for the
        // real one, whatever the timing.
        EXPECT_GT(space.presses, 1) << duration.count() << " ms";
        EXPECT_EQ(space.releases, 1) << duration.count() << " ms";
        EXPECT_EQ(clicks, 1) << duration.count() << " ms";
        EXPECT_FALSE(form->Button2->isDown());
    }
}

TEST_F(HeldKey, EnterPressesOncePerRepeat) {
    KeyCounter enter(form->Button2, Qt::Key_Return);
    CpuLoad load;
    Hold("Return", 1500ms, enter);
    EXPECT_GT(enter.presses, 1);
    EXPECT_EQ(clicks, enter.presses);
}

} // namespace
