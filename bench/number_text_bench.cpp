// Benchmarks of number text against the standard library's conversions,
// and the reader against fast_float too where it is built with it
// (DENTAKU_BENCH_FAST_FLOAT; the context line gives its version).
//
// Every set is generated (the same each run), holds kSetSize items per kind
// and is shuffled, so that a branch predictor cannot learn the sequence; one
// iteration converts the whole set. The texts lie one after the other in one
// buffer, each followed by a NUL for strtod, as texts from many entries would.
// Compare the ratios of one run:
//     bench/ratios    (each kind's ratio and the mixed ones, with spread)
//
// Reading sets: typed, written, double17, long, failing, mixed (all five
// shuffled together), and entries: what a user's entries hold, typed texts,
// results read again and pasted long texts, a third each, generated apart
// from the other sets and shuffled; short: the typed, written and
// double17 sets' texts shuffled together, what a calculator reads beside
// pastes. Writing sets: integers, quotients,
// doubles, and mixed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dentaku/calculator.h"
#include "dentaku/number_text.h"

#if defined(DENTAKU_BENCH_FAST_FLOAT)
#include <fast_float/fast_float.h>
#endif

namespace {

constexpr std::size_t kSetSize = 65536;

using Random = std::mt19937_64;

std::uint64_t Below(Random& random, std::uint64_t n) { return random() % n; }

// n digits, the first not 0.
std::string Digits(Random& random, int n) {
    std::string s(1, static_cast<char>('1' + Below(random, 9)));
    for (int i = 1; i < n; ++i) s += static_cast<char>('0' + Below(random, 10));
    return s;
}

// What a user types: mostly a few digits ("12", "0.5", "3.14", "1e10",
// "-2.5E-3"), some up to 17; an integer, a fraction, a value below one or a
// number with an exponent; a quarter negative.
std::string TypedText(Random& random) {
    const int n = Below(random, 4) == 0 ? 9 + static_cast<int>(Below(random, 9))
                                        : 1 + static_cast<int>(Below(random, 8));
    std::string s = Digits(random, n);
    switch (Below(random, 4)) {
    case 0: break;  // 1234
    case 1:         // 12.34
        if (n > 1) s.insert(1 + Below(random, static_cast<unsigned>(n - 1)), ".");
        break;
    case 2:  // 0.0123
        s = "0." + std::string(Below(random, 3), '0') + s;
        break;
    default:  // 1.234e-7
        if (n > 1) s.insert(1, ".");
        s += Below(random, 2) == 0 ? 'e' : 'E';
        s += std::to_string(static_cast<int>(Below(random, 41)) - 20);
        break;
    }
    if (Below(random, 4) == 0) s.insert(0, "-");
    return s;
}

double ReadForSet(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A result the calculator shows, read again as the next operand: one of the
// four operations on two typed numbers, written by the writer.
std::string WrittenText(Random& random) {
    for (;;) {
        const double a = ReadForSet(TypedText(random));
        const double b = ReadForSet(TypedText(random));
        double r = 0;
        switch (Below(random, 4)) {
        case 0: r = a + b; break;
        case 1: r = a - b; break;
        case 2: r = a * b; break;
        default: r = a / b; break;
        }
        if (std::isfinite(r)) return dentaku::FloatToStr(r, '.');
    }
}

// Any finite double: uniform over the bit patterns, so over the whole range.
double AnyDouble(Random& random) {
    for (;;) {
        const double d = std::bit_cast<double>(random());
        if (std::isfinite(d)) return d;
    }
}

// Any finite double with 17 significant digits, the shortest text that
// always gives the double back ("-1.2345678901234567e+123").
std::string Double17Text(Random& random) {
    char buffer[40];
    const int length = std::snprintf(buffer, sizeof buffer, "%.17g", AnyDouble(random));
    return std::string(buffer, static_cast<std::size_t>(length));
}

// 20 to 40 significant digits, pasted from elsewhere: a point somewhere,
// sometimes an exponent.
std::string LongText(Random& random) {
    const int n = 20 + static_cast<int>(Below(random, 21));
    std::string s = Digits(random, n);
    s.insert(1 + Below(random, static_cast<unsigned>(n - 1)), ".");
    if (Below(random, 3) == 0) s += "e" + std::to_string(static_cast<int>(Below(random, 61)) - 30);
    if (Below(random, 4) == 0) s.insert(0, "-");
    return s;
}

// Texts that fail: a typed text with a stray byte in it (a comma, a second
// point, a letter, a tab, a blank inside, a double-byte character), an
// exponent too large, or nothing to read.
std::string FailingText(Random& random) {
    static const char* const kStray[] = {",", ".", "x", "\t", " ", "e", "+", "\x82\x4f", "%", "E5000"};
    static const char* const kWhole[] = {"", " ", "-", "+.", "e5", "INF", "NAN", "0x10",
                                         "\xe2\x88\x9e \xe8\xa8\x88\xe7\xae\x97\xe3\x81\xa7\xe3\x81\x8d"};
    if (Below(random, 8) == 0) return kWhole[Below(random, std::size(kWhole))];
    for (;;) {
        std::string s = TypedText(random);
        s.insert(Below(random, s.size() + 1), kStray[Below(random, std::size(kStray))]);
        if (dentaku::ReadNumberText(s, '.').status == dentaku::ReadStatus::NotANumber) return s;
    }
}

// Texts one after the other, each followed by a NUL.
class TextSet {
public:
    explicit TextSet(const std::vector<std::string>& texts) {
        std::vector<std::size_t> offsets;
        for (const auto& t : texts) {
            offsets.push_back(storage_.size());
            storage_ += t;
            storage_ += '\0';
        }
        for (std::size_t i = 0; i < texts.size(); ++i) views_.emplace_back(storage_.data() + offsets[i], texts[i].size());
    }
    const std::vector<std::string_view>& Texts() const { return views_; }

private:
    std::string storage_;
    std::vector<std::string_view> views_;
};

template <typename T>
std::vector<T> Generate(std::uint64_t seed, T (*make)(Random&)) {
    Random random(seed);
    std::vector<T> out;
    out.reserve(kSetSize);
    for (std::size_t i = 0; i < kSetSize; ++i) out.push_back(make(random));
    return out;
}

template <typename T>
std::vector<T> Mixed(const std::vector<std::vector<T>>& kinds) {
    std::vector<T> out;
    for (const auto& kind : kinds) out.insert(out.end(), kind.begin(), kind.end());
    Random random(7);
    std::shuffle(out.begin(), out.end(), random);
    return out;
}

struct ReadingKind {
    const char* name;
    std::string (*make)(Random&);
};
const ReadingKind kReadingKinds[] = {
    {"typed", TypedText},   {"written", WrittenText}, {"double17", Double17Text},
    {"long", LongText},     {"failing", FailingText},
};

struct WritingKind {
    const char* name;
    double (*make)(Random&);
};
const WritingKind kWritingKinds[] = {
    // 1 to 15 digits, a quarter negative.
    {"integers",
     [](Random& random) {
         const double d = ReadForSet(Digits(random, 1 + static_cast<int>(Below(random, 15))));
         return Below(random, 4) == 0 ? -d : d;
     }},
    // 1/3, 2/7, 999/997: repeating fractions of small integers.
    {"quotients",
     [](Random& random) {
         return static_cast<double>(1 + Below(random, 999)) / static_cast<double>(1 + Below(random, 999));
     }},
    {"doubles", AnyDouble},
};

void ReadDentaku(benchmark::State& state, const TextSet* set) {
    for (auto _ : state) {
        for (std::string_view t : set->Texts()) benchmark::DoNotOptimize(dentaku::ReadNumberText(t, '.'));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set->Texts().size()));
}

void ReadFromChars(benchmark::State& state, const TextSet* set) {
    for (auto _ : state) {
        for (std::string_view t : set->Texts()) {
            double value;
            benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set->Texts().size()));
}

#if defined(DENTAKU_BENCH_FAST_FLOAT)
void ReadFastFloat(benchmark::State& state, const TextSet* set) {
    for (auto _ : state) {
        for (std::string_view t : set->Texts()) {
            double value;
            benchmark::DoNotOptimize(fast_float::from_chars(t.data(), t.data() + t.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set->Texts().size()));
}

// The release's version, where its headers give it (from 5.0 on).
std::string FastFloatVersion() {
#if defined(FASTFLOAT_VERSION_STR)
    return FASTFLOAT_VERSION_STR;
#else
    return "before 5.0";
#endif
}
#endif

void ReadStrtod(benchmark::State& state, const TextSet* set) {
    for (auto _ : state) {
        for (std::string_view t : set->Texts()) benchmark::DoNotOptimize(std::strtod(t.data(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set->Texts().size()));
}

void WriteDentaku(benchmark::State& state, const std::vector<double>* values) {
    char buffer[dentaku::kMaxNumberTextLength];
    for (auto _ : state) {
        for (double v : *values) {
            benchmark::DoNotOptimize(dentaku::WriteNumberText(v, '.', buffer));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values->size()));
}

void WriteToChars(benchmark::State& state, const std::vector<double>* values) {
    char buffer[64];
    for (auto _ : state) {
        for (double v : *values) {
            benchmark::DoNotOptimize(
                std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values->size()));
}

void WriteSnprintf(benchmark::State& state, const std::vector<double>* values) {
    char buffer[64];
    for (auto _ : state) {
        for (double v : *values) {
            benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15G", v));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values->size()));
}

// One step per iteration, on the typed texts in turn, from a fixed state.
void RunSteps(benchmark::State& state, const TextSet* set, double pendingOp, dentaku::Button button) {
    const auto& texts = set->Texts();
    const dentaku::CalculatorState start{.Accumulator = 1234.5, .PendingOp = pendingOp};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dentaku::Step(start, texts[i], button, '.'));
        if (++i == texts.size()) i = 0;
    }
}

// Sets live as long as the program; registered benchmarks point at them.
template <typename T>
const T* Keep(T value) {
    return new T(std::move(value));  // NOLINT: deliberately never freed
}

void RegisterAll() {
    std::vector<std::vector<std::string>> readingTexts;
    std::uint64_t seed = 20261218;
    for (const ReadingKind& kind : kReadingKinds) readingTexts.push_back(Generate(seed++, kind.make));
    std::vector<std::pair<std::string, const TextSet*>> readingSets;
    for (std::size_t k = 0; k < readingTexts.size(); ++k)
        readingSets.emplace_back(kReadingKinds[k].name, Keep(TextSet(readingTexts[k])));
    readingSets.emplace_back("mixed", Keep(TextSet(Mixed(readingTexts))));
    readingSets.emplace_back("short", Keep(TextSet(Mixed<std::string>({readingTexts.begin(), readingTexts.begin() + 3}))));
    std::vector<std::vector<std::string>> entryTexts;
    for (const auto make : {TypedText, WrittenText, LongText}) entryTexts.push_back(Generate(seed++, make));
    readingSets.emplace_back("entries", Keep(TextSet(Mixed(entryTexts))));
    for (const auto& [name, set] : readingSets) {
        benchmark::RegisterBenchmark(("BM_Read_Dentaku/" + name).c_str(), ReadDentaku, set);
        benchmark::RegisterBenchmark(("BM_Read_FromChars/" + name).c_str(), ReadFromChars, set);
        benchmark::RegisterBenchmark(("BM_Read_Strtod/" + name).c_str(), ReadStrtod, set);
#if defined(DENTAKU_BENCH_FAST_FLOAT)
        benchmark::RegisterBenchmark(("BM_Read_FastFloat/" + name).c_str(), ReadFastFloat, set);
#endif
    }

    std::vector<std::vector<double>> writingValues;
    for (const WritingKind& kind : kWritingKinds) writingValues.push_back(Generate(seed++, kind.make));
    std::vector<std::pair<std::string, const std::vector<double>*>> writingSets;
    for (std::size_t k = 0; k < writingValues.size(); ++k)
        writingSets.emplace_back(kWritingKinds[k].name, Keep(writingValues[k]));
    writingSets.emplace_back("mixed", Keep(Mixed(writingValues)));
    for (const auto& [name, values] : writingSets) {
        benchmark::RegisterBenchmark(("BM_Write_Dentaku/" + name).c_str(), WriteDentaku, values);
        benchmark::RegisterBenchmark(("BM_Write_ToChars/" + name).c_str(), WriteToChars, values);
        benchmark::RegisterBenchmark(("BM_Write_Snprintf/" + name).c_str(), WriteSnprintf, values);
    }

    // One press of "+" with a multiplication pending: reads the entry,
    // settles v × A in extended precision and records the addition. And the
    // equals step with a division pending, which also writes the result.
    const TextSet* typed = readingSets.front().second;
    benchmark::RegisterBenchmark("BM_Step", RunSteps, typed, 3.0, dentaku::Button::Add);
    benchmark::RegisterBenchmark("BM_Step_Equals", RunSteps, typed, 4.0, dentaku::Button::Equals);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
#if defined(DENTAKU_BENCH_FAST_FLOAT)
    benchmark::AddCustomContext("fast_float", FastFloatVersion());
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
