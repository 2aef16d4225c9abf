/*
 * Forwards reads and writes to the engine, flattening a read's result into a plain status number
 * and value without engine types.
 */
#include "other_engine.h"

#include "dentaku/number_text.h"

OtherEngineRead ReadWithOtherEngine(std::string_view text, char decimalSeparator) noexcept {
    const dentaku::ReadResult result = dentaku::ReadNumberText(text, decimalSeparator);
    return {static_cast<int>(result.status), result.value};
}

std::size_t WriteWithOtherEngine(double value, char decimalSeparator, char* out) noexcept {
    return dentaku::WriteNumberText(value, decimalSeparator, out);
}
