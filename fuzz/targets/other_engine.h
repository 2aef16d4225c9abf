// The reader and writer of the engine built on the other extended type, for
// the read fuzzer to hold against the engine it links. other_engine.cpp and
// the engine's sources are compiled a second time with the namespace renamed
// (see CMakeLists.txt), so this header names nothing of the engine's.
#pragma once

#include <cstddef>
#include <string_view>

struct OtherEngineRead {
    int status;  // the ReadStatus value
    double value;
};

OtherEngineRead ReadWithOtherEngine(std::string_view text, char decimalSeparator) noexcept;
// Writes into out, of the engine's maximum text length; returns the length.
std::size_t WriteWithOtherEngine(double value, char decimalSeparator, char* out) noexcept;
