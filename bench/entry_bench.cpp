// dentaku-entry-bench: the real main window in-process with a long text
// pasted into the entry box. bench/entry runs it under a private X server
// with the text held on the CLIPBOARD by another client (xclip), so the paste
// crosses the X server as a user's does.
//
//   dentaku-entry-bench [--keys N] [--seed S]
//
// Each latency runs until the end of the first paint of the whole box that
// shows the change (the caret's blink repaints only the caret: not counted).
// Prints key=value pairs:
//   empty_rss_kib   VmRSS with the window up and the entry empty
//   paste_ms        Ctrl+V until the entry has painted the pasted text
//   length          characters in the entry after the paste
//   cpu_0_2s_pct    CPU of the process during the 2 s after the paste (a
//                   share of the wall time the loop really ran)
//   cpu_idle_pct    CPU during the next 3 s, entry focused, caret blinking
//   key_ms_*        keystroke (press and release delivered) until the entry
//                   has painted what it did: median, p90, max over N
//                   keystrokes of a shuffled mix (digit, Backspace, Left,
//                   Right, Home, End, Shift+Left, a click into the box)
//   compose_ms_*    an input method's event until the entry has painted it:
//                   median, p90, max over a composition typed at the caret
//                   (15 kana, one at a time, its caret walked back to its
//                   start and forth again, then committed), 4 times over
//   step_ms         the add step alone on the entry's text (the engine's part)
//   box_ms          click on "+" until the error box has painted
//   close_ms        closing and destroying the window
//   paste_peak_rss_kib  VmHWM just after the paste
//   peak_rss_kib    VmHWM at the end (the error box included)
#include "form/Unit1.h"
#include "shell/application.h"
#include "controls/TEdit.h"

#include <dentaku/calculator.h>
#include <dentaku/exceptions.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
    return -1;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every paint of the entry box: when it ended, the text's revision it drew,
// and whether it covered the whole box. A latency ends with the first paint
// that shows what changed: one of the whole box, as every change repaints
// it, never a blink of the caret, which repaints only the caret's rectangle
// (a paint with the old text may come first: Ctrl+V's own). The paint is run
// from here to time its end; the box paints as it always does.
class PaintLog : public QObject {
public:
    explicit PaintLog(TEdit* edit) : edit_(edit) {
        clock_.start();
        edit_->installEventFilter(this);
    }
    struct Paint {
        qint64 endNs;
        std::size_t revision;
        bool whole;
    };
    qint64 NowNs() const { return clock_.nsecsElapsed(); }
    std::size_t Count() const { return paints_.size(); }
    std::size_t Revision() const { return edit_->Model().Revision(); }

    // Runs the event loop, as the program's own runs it, until a paint after
    // the first `from` covers the whole box with a text revision other than
    // `notRevision` (any with kAny); returns when that paint ended, or -1
    // after 60 s.
    static constexpr std::size_t kAny = static_cast<std::size_t>(-1);
    qint64 UntilShown(std::size_t from, std::size_t notRevision = kAny) {
        want_ = {from, notRevision};
        if (const qint64 end = Found(); end >= 0) return end;
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        loop_ = nullptr;
        return Found();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_ || event->type() != QEvent::Paint) return false;
        const auto* paint = static_cast<QPaintEvent*>(event);
        const bool whole = (QRegion(edit_->rect()) - paint->region()).isEmpty();
        const std::size_t revision = Revision();
        static_cast<QObject*>(edit_)->event(event);
        paints_.push_back({NowNs(), revision, whole});
        if (loop_ != nullptr && Found() >= 0) loop_->quit();
        return true;  // painted above
    }

private:
    qint64 Found() const {
        for (std::size_t i = want_.from; i < paints_.size(); ++i) {
            const Paint& p = paints_[i];
            if (p.whole && (want_.notRevision == kAny || p.revision != want_.notRevision)) return p.endNs;
        }
        return -1;
    }
    TEdit* edit_;
    QElapsedTimer clock_;
    std::vector<Paint> paints_;
    struct {
        std::size_t from = 0;
        std::size_t notRevision = kAny;
    } want_;
    QEventLoop* loop_ = nullptr;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop for at least `ms`; returns the seconds it took (one
// slow event can make it longer).
double RunLoopFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void ClickAt(QWidget* target, QPoint at) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

template <class Edit>
long long Length(Edit* edit) {
    if constexpr (requires { edit->length(); }) return edit->length();
    else return edit->text().size();
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[i];
}

} // namespace

int main(int argc, char** argv) {
    int keys = 40;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--keys") == 0) keys = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    TApplication application(argc, argv);
    auto* form = new TForm1;
    Form1 = form;
    form->show();
    form->activateWindow();
    auto* edit = form->Edit1;
    PaintLog paints(edit);
    RunLoopFor(500);
    edit->setFocus(Qt::MouseFocusReason);
    RunLoopFor(200);
    std::printf("empty_rss_kib=%ld\n", StatusKib("VmRSS:"));
    std::fflush(stdout);

    // Milliseconds from `startNs` to the end of the first paint after the
    // first `from` that shows a change (a text other than `notRevision`).
    const auto shown = [&](qint64 startNs, std::size_t from, std::size_t notRevision = PaintLog::kAny) {
        const qint64 end = paints.UntilShown(from, notRevision);
        if (end < 0) {
            std::fprintf(stderr, "no paint of the entry box within 60 s\n");
            std::exit(1);
        }
        return static_cast<double>(end - startNs) / 1e6;
    };

    // The text arrives once the transfer, which runs on the event loop,
    // ends; Ctrl+V's own paint, with the empty box, does not count.
    const std::size_t unpasted = paints.Revision();
    qint64 start = paints.NowNs();
    std::size_t from = paints.Count();
    Key(edit, Qt::Key_V, Qt::ControlModifier);
    const double pasteMs = shown(start, from, unpasted);
    std::printf("paste_ms=%.1f length=%lld paste_peak_rss_kib=%ld\n", pasteMs, Length(edit), StatusKib("VmHWM:"));
    std::fflush(stdout);

    double cpu = CpuSeconds();
    double wall = RunLoopFor(2000);
    std::printf("cpu_0_2s_pct=%.1f\n", (CpuSeconds() - cpu) / wall * 100.0);
    cpu = CpuSeconds();
    wall = RunLoopFor(3000);
    std::printf("cpu_idle_pct=%.1f\n", (CpuSeconds() - cpu) / wall * 100.0);
    std::fflush(stdout);

    // A shuffled mix of keystrokes, each timed until the entry has painted.
    std::mt19937 random(seed);
    std::vector<double> ms;
    for (int k = 0; k < keys; ++k) {
        const int kind = std::uniform_int_distribution<int>(0, 7)(random);
        start = paints.NowNs();
        from = paints.Count();
        switch (kind) {
        case 0: Key(edit, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")); break;
        case 1: Key(edit, Qt::Key_Backspace, Qt::NoModifier); break;
        case 2: Key(edit, Qt::Key_Left, Qt::NoModifier); break;
        case 3: Key(edit, Qt::Key_Right, Qt::NoModifier); break;
        case 4: Key(edit, Qt::Key_Home, Qt::NoModifier); break;
        case 5: Key(edit, Qt::Key_End, Qt::NoModifier); break;
        case 6: Key(edit, Qt::Key_Left, Qt::ShiftModifier); break;
        default: ClickAt(edit, QPoint(5 + std::uniform_int_distribution<int>(0, edit->width() - 10)(random),
                                      edit->height() / 2));
        }
        ms.push_back(shown(start, from));
    }
    if (!ms.empty())
        std::printf("key_ms_median=%.2f key_ms_p90=%.2f key_ms_max=%.2f\n", Percentile(ms, 0.5),
                    Percentile(ms, 0.9), Percentile(ms, 1.0));
    std::fflush(stdout);

    // A composition as Mozc sends it: each event the whole preedit with
    // its format and caret.
    {
        const QString kana = QStringLiteral("でんたくけいさんきにゅうりょく");
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        const auto compose = [&](const QString& preedit, int caret, const QString& commit) {
            QList<QInputMethodEvent::Attribute> attributes;
            if (!preedit.isEmpty()) {
                attributes.append({QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline});
                attributes.append({QInputMethodEvent::Cursor, caret, 1});
            }
            QInputMethodEvent event(preedit, attributes);
            if (!commit.isEmpty()) event.setCommitString(commit);
            const qint64 sent = paints.NowNs();
            const std::size_t before = paints.Count();
            QApplication::sendEvent(edit, &event);
            ms.push_back(shown(sent, before));
        };
        ms.clear();
        for (int round = 0; round < 4; ++round) {
            for (int n = 1; n <= kana.size(); ++n) compose(kana.left(n), n, {});
            for (int at = int(kana.size()) - 1; at >= 0; --at) compose(kana, at, {});
            for (int at = 1; at <= kana.size(); ++at) compose(kana, at, {});
            compose({}, 0, kana);
        }
        std::printf("compose_ms_median=%.2f compose_ms_p90=%.2f compose_ms_max=%.2f\n", Percentile(ms, 0.5),
                    Percentile(ms, 0.9), Percentile(ms, 1.0));
        std::fflush(stdout);
    }

    // The engine's share of the box's time: the add step alone on the text
    // (where the entry box can give it without a copy).
    QElapsedTimer timer;
    timer.start();
    if constexpr (requires { edit->Utf8Text(); }) {
        timer.restart();
        try {
            dentaku::Step({0.0, 0.0}, edit->Utf8Text(), dentaku::Button::Add, '.');
        } catch (const dentaku::Exception&) {
        }
        std::printf("step_ms=%.1f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    // The error box: "+" on a text that is not a number.
    double boxMs = -1;
    PaintCounter boxPaints;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        if (boxMs < 0) {
            box->installEventFilter(&boxPaints);
            boxMs = 0;
        }
        if (boxPaints.paints > 0) {
            boxMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            poll.stop();
            box->done(QMessageBox::Ok);
        }
    });
    poll.start();
    timer.restart();
    form->Button1->click();
    poll.stop();
    std::printf("box_ms=%.1f\n", boxMs);
    std::fflush(stdout);

    timer.restart();
    form->close();
    delete form;
    Form1 = nullptr;
    QApplication::processEvents();
    std::printf("close_ms=%.1f peak_rss_kib=%ld\n", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                StatusKib("VmHWM:"));
    return 0;
}
