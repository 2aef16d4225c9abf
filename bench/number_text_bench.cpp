// Benchmarks of number text against the standard library's conversions, on
// one fixed set of typical entry texts and one of typical results; each
// iteration converts the whole set. Compare the medians of one run:
//     bench/ratios    (reader/from_chars and writer/to_chars)
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dentaku/calculator.h"
#include "dentaku/number_text.h"

namespace {

// What a user types: 1 to 17 significant digits, as an integer, with a
// fraction, or with an exponent; some negative. The same set every run.
const std::vector<std::string>& EntryTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        std::mt19937_64 random(20261218);
        auto digits = [&](int n) {
            std::string s(1, static_cast<char>('1' + random() % 9));
            for (int i = 1; i < n; ++i) s += static_cast<char>('0' + random() % 10);
            return s;
        };
        for (int n = 1; n <= 17; ++n) {
            for (int form = 0; form < 4; ++form) {
                std::string s = digits(n);
                if (form == 1 && n > 1) {
                    s.insert(1 + random() % static_cast<unsigned>(n - 1), ".");  // 12.34
                } else if (form == 2) {
                    s = "0." + s;                                                // 0.0123
                    if (random() % 2 == 0) s.insert(2, "0");
                } else if (form == 3) {
                    if (n > 1) s.insert(1, ".");                                 // 1.234e-7
                    const int exponent = static_cast<int>(random() % 41) - 20;
                    s += "e" + std::to_string(exponent);
                }
                if (random() % 4 == 0) s.insert(0, "-");
                out.push_back(s);
            }
        }
        return out;
    }();
    return texts;
}

// What the calculator shows: results of the four operations on typical
// entries, from whole numbers to repeating fractions, 1e-7 to 1e17.
const std::vector<double>& ResultValues() {
    static const std::vector<double> values = [] {
        std::vector<double> out;
        std::mt19937_64 random(42);
        const auto& texts = EntryTexts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const double a = std::strtod(texts[i].c_str(), nullptr);
            const double b = std::strtod(texts[(i * 7 + 3) % texts.size()].c_str(), nullptr);
            switch (i % 4) {
            case 0: out.push_back(a + b); break;
            case 1: out.push_back(a - b); break;
            case 2: out.push_back(a * b); break;
            default: out.push_back(b != 0 ? a / b : a); break;
            }
            out.push_back(static_cast<double>(random() % 100000));        // whole numbers
            out.push_back(static_cast<double>(random() % 1000 + 1) / 7.0);  // repeating
        }
        return out;
    }();
    return values;
}

void BM_Read_Dentaku(benchmark::State& state) {
    const auto& texts = EntryTexts();
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(dentaku::ReadNumberText(t, '.'));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Read_Dentaku);

void BM_Read_FromChars(benchmark::State& state) {
    const auto& texts = EntryTexts();
    for (auto _ : state) {
        for (const auto& t : texts) {
            double value;
            benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Read_FromChars);

void BM_Read_Strtod(benchmark::State& state) {
    const auto& texts = EntryTexts();
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Read_Strtod);

// The same texts split by form, to see which inputs cost what:
// 0 integer "1234", 1 fraction "12.34", 2 below one "0.01234",
// 3 exponent "1.234e-7".
std::vector<std::string> EntryTextsOfForm(std::int64_t form) {
    std::vector<std::string> out;
    const auto& texts = EntryTexts();
    for (std::size_t i = static_cast<std::size_t>(form); i < texts.size(); i += 4) out.push_back(texts[i]);
    return out;
}

void BM_ReadForm_Dentaku(benchmark::State& state) {
    const auto texts = EntryTextsOfForm(state.range(0));
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(dentaku::ReadNumberText(t, '.'));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadForm_Dentaku)->DenseRange(0, 3);

void BM_ReadForm_FromChars(benchmark::State& state) {
    const auto texts = EntryTextsOfForm(state.range(0));
    for (auto _ : state) {
        for (const auto& t : texts) {
            double value;
            benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadForm_FromChars)->DenseRange(0, 3);

void BM_Write_Dentaku(benchmark::State& state) {
    const auto& values = ResultValues();
    char buffer[dentaku::kMaxNumberTextLength];
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(dentaku::WriteNumberText(v, '.', buffer));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_Write_Dentaku);

void BM_Write_ToChars(benchmark::State& state) {
    const auto& values = ResultValues();
    char buffer[64];
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(
                std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_Write_ToChars);

void BM_Write_Snprintf(benchmark::State& state) {
    const auto& values = ResultValues();
    char buffer[64];
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15G", v));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_Write_Snprintf);

// One step per iteration, on the typical entries in turn.
void RunSteps(benchmark::State& state, double pendingOp, dentaku::Button button) {
    const auto& texts = EntryTexts();
    const dentaku::CalculatorState start{.Accumulator = 1234.5, .PendingOp = pendingOp};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dentaku::Step(start, texts[i], button, '.'));
        if (++i == texts.size()) i = 0;
    }
}

// One press of "+" with a multiplication pending: reads the entry, settles
// v × A in extended precision and records the addition.
void BM_Step(benchmark::State& state) { RunSteps(state, 3.0, dentaku::Button::Add); }
BENCHMARK(BM_Step);

// The equals step with a division pending, which also writes the result.
void BM_Step_Equals(benchmark::State& state) { RunSteps(state, 4.0, dentaku::Button::Equals); }
BENCHMARK(BM_Step_Equals);

} // namespace

BENCHMARK_MAIN();
