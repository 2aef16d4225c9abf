// Eight bytes of text as one word, the first byte the least significant, on
// every processor: the digit tricks of the reader and the writer count on it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace dentaku::detail {

inline std::uint64_t LoadLittleEndian64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline std::uint32_t LoadLittleEndian32(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

inline void StoreLittleEndian64(char* p, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

inline void StoreLittleEndian32(char* p, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    std::memcpy(p, &word, 4);
}

} // namespace dentaku::detail
