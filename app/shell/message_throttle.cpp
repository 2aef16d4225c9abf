/*
 * Admit reduces a text to its key, counts it in a table of bounded size, then charges it to a
 * token bucket; LeftOut turns the counts into closing lines. Nothing here locks, so threads must
 * take turns, as messages.cpp ensures with its mutex.
 */
#include "message_throttle.h"

#include <algorithm>
#include <cctype>

namespace dentaku::app {

namespace {

// The text with every run of digits as one "#": Qt's warnings number what
// they are about (atoms, windows, sequence numbers).
std::string KeyOf(std::string_view text) {
    // "atom 12 of 345" becomes "atom # of #"; digits right after a literal '#' merge into it.
    std::string key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            key += text[i];
        } else if (key.empty() || key.back() != '#') {
            key += '#';
        }
    }
    return key;
}

// The text as quoted in a count line: its first line, at most 200 bytes.
std::string Quoted(std::string_view text) {
    // Without a newline find gives npos, so the minimum is 200.
    text = text.substr(0, std::min(text.find('\n'), std::size_t{200}));
    return std::string(text);
}

} // namespace

MessageThrottle::Seen* MessageThrottle::Find(std::string_view key) {
    const auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.key == key; });
    return it != seen_.end() ? &*it : nullptr;
}

bool MessageThrottle::Admit(std::string_view text, Clock::time_point now) {
    // After 2.5 idle seconds 25 tokens return, capped at kBurst.
    if (started_) tokens_ = std::min(kBurst, tokens_ + std::chrono::duration<double>(now - last_).count() * kPerSecond);
    started_ = true;
    last_ = now;

    const std::string key = KeyOf(text);
    Seen* seen = Find(key);
    if (seen == nullptr && seen_.size() < kMessagesKept) seen = &seen_.emplace_back(Seen{key, Quoted(text)});
    // Repeats stop here before costing a token, though a text refused below has still used one of
    // its kTimesWritten.
    if (seen != nullptr && ++seen->times > kTimesWritten) {
        ++seen->leftOut;
        return false;
    }
    if (tokens_ < 1) {
        if (seen != nullptr) ++seen->leftOut;
        else ++leftOutByRate_;
        return false;
    }
    tokens_ -= 1;
    return true;
}

std::vector<std::string> MessageThrottle::LeftOut() const {
    std::vector<std::string> lines;
    for (const Seen& s : seen_) {
        if (s.leftOut > 0)
            lines.push_back("dentaku: " + std::to_string(s.leftOut) + " more of the message \"" + s.first + "\"");
    }
    // Counts only texts that found the table full.
    if (leftOutByRate_ > 0) lines.push_back("dentaku: " + std::to_string(leftOutByRate_) + " more messages left out");
    return lines;
}

} // namespace dentaku::app
