// Which of Qt's messages are written: another X client can make Qt warn at
// will (a client message of a type Qt does not know, sent thousands of times
// a second), and every line written is time the event loop does not serve
// the window. A message is written its first few times; after that it is
// only counted, and the counts are written when the program ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dentaku::app {

class MessageThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // The same message (its text, every run of digits counting as one) is
    // written this many times.
    static constexpr int kTimesWritten = 3;
    // Messages told apart; others that come once these are known are only
    // held to the overall rate.
    static constexpr std::size_t kMessagesKept = 64;
    // Whatever their texts, at most kBurst lines at once and kPerSecond
    // lines a second after that.
    static constexpr double kBurst = 100;
    static constexpr double kPerSecond = 10;

    // Whether `text` is to be written now; it is counted either way.
    bool Admit(std::string_view text, Clock::time_point now);

    // For the end: a line for each message left out, with how many times,
    // and one for the messages left out by the overall rate.
    std::vector<std::string> LeftOut() const;

private:
    struct Seen {
        std::string key;
        std::string first;  // the text, as first written
        long times = 0;
        long leftOut = 0;
    };
    Seen* Find(std::string_view key);

    std::vector<Seen> seen_;
    long leftOutByRate_ = 0;
    double tokens_ = kBurst;
    Clock::time_point last_{};
    bool started_ = false;
};

} // namespace dentaku::app
