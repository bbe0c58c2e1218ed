#pragma once

// Loads and stores in a fixed byte order, whatever the host's. Each is a
// plain copy plus, where the host's order differs, one byte swap; compilers
// turn the swap into a single instruction.

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr std::uint32_t byteSwap32(std::uint32_t x) {
    return ((x & 0x000000FFu) << 24) | ((x & 0x0000FF00u) << 8) | ((x & 0x00FF0000u) >> 8) |
           ((x & 0xFF000000u) >> 24);
}

inline constexpr std::uint64_t byteSwap64(std::uint64_t x) {
    return (static_cast<std::uint64_t>(byteSwap32(static_cast<std::uint32_t>(x))) << 32) |
           byteSwap32(static_cast<std::uint32_t>(x >> 32));
}

// Eight bytes with the first one lowest.
inline std::uint64_t loadLittleEndian64(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = byteSwap64(word);
    }
    return word;
}

inline void storeBigEndian32(unsigned char* out, std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        value = byteSwap32(value);
    }
    std::memcpy(out, &value, sizeof value);
}

inline void storeBigEndian64(unsigned char* out, std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        value = byteSwap64(value);
    }
    std::memcpy(out, &value, sizeof value);
}

inline std::uint32_t loadBigEndian32(const unsigned char* p) {
    std::uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little) {
        value = byteSwap32(value);
    }
    return value;
}

inline std::uint64_t loadBigEndian64(const unsigned char* p) {
    std::uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::little) {
        value = byteSwap64(value);
    }
    return value;
}
