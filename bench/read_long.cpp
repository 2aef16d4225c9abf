// Reads very long texts and reports the time per reading and the peak
// resident memory, to show that cost grows linearly with the length.
//     dentaku-read-long [MEGABYTES...]      (default: 10 20)
// Each case runs in a child process of its own, so its peak RSS (getrusage
// of the child) holds only that case: the text, and for StrToFloat and Step
// the failure's message, which quotes the whole text.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dentaku/calculator.h"
#include "dentaku/exceptions.h"
#include "dentaku/number_text.h"

namespace {

struct Case {
    const char* name;
    std::string (*make)(std::size_t);
};

// Each text is built in place, so that building it needs no more memory than
// the text itself.
const Case kCases[] = {
    {"digits '1' (fails: N leaves the range)", [](std::size_t n) { return std::string(n, '1'); }},
    {"zeros then 'x' (fails at the end)",
     [](std::size_t n) {
         std::string s(n, '0');
         s.back() = 'x';
         return s;
     }},
    {"blanks then 'x' (fails at the end)",
     [](std::size_t n) {
         std::string s(n, ' ');
         s.back() = 'x';
         return s;
     }},
    {"'0.' zeros '1' (reads as 0)",
     [](std::size_t n) {
         std::string s(n, '0');
         s[1] = '.';
         s.back() = '1';
         return s;
     }},
};

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

enum class Way { Read, StrToFloat, Step };
const char* const kWayNames[] = {"ReadNumberText", "StrToFloat", "Step(+)"};

double MillisecondsOf(const std::string& text, Way way) {
    const auto start = std::chrono::steady_clock::now();
    switch (way) {
    case Way::Read: {
        volatile auto status = dentaku::ReadNumberText(text, '.').status;
        (void)status;
        break;
    }
    case Way::StrToFloat:
        try {
            volatile double value = dentaku::StrToFloat(text, '.');
            (void)value;
        } catch (const dentaku::Exception& e) {
            volatile std::size_t length = e.Message().size();
            (void)length;
        }
        break;
    case Way::Step:
        try {
            volatile double a = dentaku::Step({}, text, dentaku::Button::Add, '.').state.Accumulator;
            (void)a;
        } catch (const dentaku::Exception& e) {
            volatile std::size_t length = e.Message().size();
            (void)length;
        }
        break;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs one case in a child; prints the median time of five readings, the
// peak RSS with the text built and the peak RSS after the readings.
void RunChild(const Case& c, std::size_t bytes, Way way) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const double atStart = PeakRssMiB();
        const std::string text = c.make(bytes);
        const double withText = PeakRssMiB();
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) times.push_back(MillisecondsOf(text, way));
        std::sort(times.begin(), times.end());
        std::printf("%8.2f ms   peak RSS: at start %5.1f, with the text %6.1f, after %6.1f MiB\n",
                    times[2], atStart, withText, PeakRssMiB());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10, 20};

    for (const Case& c : kCases) {
        std::printf("%s\n", c.name);
        for (std::size_t mb : sizes) {
            for (Way way : {Way::Read, Way::StrToFloat, Way::Step}) {
                std::printf("  %3zu MB %-15s", mb, kWayNames[static_cast<int>(way)]);
                RunChild(c, mb * 1000 * 1000, way);
            }
        }
    }
    return 0;
}
