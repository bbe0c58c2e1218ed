#pragma once

// The scanner: a number of navigation text read at once from a contiguous
// text, into the parts that decide its value. The reader takes each number
// by it, and so does the scalar line kernel, so both see one grammar and
// end a number at the same byte.
//
// The grammar: an optional leading sign; then digits, one decimal point
// before any exponent marker, one exponent marker ("e" or "E") after a
// digit, and one sign directly after the marker. The first character that
// does not fit ends the number. An exponent marker that no digit follows is
// taken but ignored ("2e-" is 2). The streaming number
// (streaming_number.hpp) takes the same grammar one character at a time.

#include "core/byte_order.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The most significant digits whose integer the scanner forms exactly: each
// number of at most this many goes to decimalToDouble.
inline constexpr std::size_t kScannedDigits = 19;

// A number as the scanner read it. Where digits <= kScannedDigits, its
// value is (negative ? -1 : 1) * significand * 10^power.
struct ScannedNumber {
    const char* end;           // the first byte that does not fit the number
    std::uint64_t significand; // the significant digits as an integer; exact up to kScannedDigits of them
    std::int64_t power;        // the power of ten of the last significant digit, exponent included
    std::size_t digits;        // significant digits: those from the first that is not zero on
    unsigned exponentDigits;   // the exponent's digits; 0 where there is no exponent
    bool negative;
    bool hasDigit; // a digit before any exponent marker: without one the text is no number
};

// Where the exponent's digits are held. A text's own digits move its power
// by at most its length, so an exponent must count in full up to far beyond
// any length a file can have ("0." and 10^9 zeros, then "1e1000000000", is
// 0.1); beyond this limit the value is out of range or zero whatever the
// digits, and the power stays far from overflow.
inline constexpr std::int64_t kExponentDigitsLimit = 100'000'000'000'000'000;

namespace scan_detail {

inline unsigned digitOf(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// Whether the eight bytes of word are all digits: a digit's high half is 3
// and stays 3 when 6 is added to it. A byte that carries into the next one
// then has a high half of F, so the word fails whatever the carry does.
inline bool eightDigits(std::uint64_t word) {
    constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
    return ((word & kHighHalves) | (((word + 0x0606060606060606) & kHighHalves) >> 4)) == 0x3333333333333333;
}

// The integer of eight digits, the first one lowest in word: pairs, then
// fours, then the eight, each step a multiplication on all lanes at once.
inline std::uint64_t valueOfEightDigits(std::uint64_t word) {
    constexpr std::uint64_t kLanes = 0x000000FF000000FF;
    word -= 0x3030303030303030;
    word = word * 10 + (word >> 8);
    return (((word & kLanes) * 0x000F424000000064) + (((word >> 16) & kLanes) * 0x0000271000000001)) >> 32;
}

// Takes the run of digits at p into significand and returns the first byte
// that is no digit: eight at a time while the eight bytes lie before
// readable and are all digits, then one at a time.
inline const char* takeDigits(const char* p, const char* readable, std::uint64_t& significand) {
    while (readable - p >= 8) {
        const std::uint64_t word = loadLittleEndian64(p);
        if (!eightDigits(word)) {
            break;
        }
        significand = significand * 100'000'000 + valueOfEightDigits(word);
        p += 8;
    }
    for (unsigned d; (d = digitOf(*p)) <= 9; ++p) {
        significand = significand * 10 + d;
    }
    return p;
}

} // namespace scan_detail

// Scans the number that starts at p; the bytes before readable may be read.
// Some byte that does not fit a number must follow it before readable: the
// reader keeps a sentinel after its text, and a line ends with its line
// feed. Inlined into each caller: called apart, as the compiler chose for
// some builds, it returned its parts through memory (the scalar kernel's
// plain line 1617 instructions against 1391).
[[gnu::always_inline]] inline ScannedNumber scanNumber(const char* p, const char* readable) {
    using scan_detail::digitOf;
    using scan_detail::takeDigits;
    ScannedNumber number{};
    number.negative = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    const char* const body = p;
    std::uint64_t significand = 0;
    // Zeros before the first other digit add nothing to the integer; past
    // kScannedDigits significant digits it wraps, and digits says so.
    for (unsigned d; (d = digitOf(*p)) <= 9; ++p) {
        significand = significand * 10 + d;
    }
    const char* const integerEnd = p;
    std::int64_t power = 0;
    if (*p == '.') {
        // The fraction's digits eight at a time: a long number's digits lie
        // there (17 digits, the exponent form); before the point they are
        // few, and a step's test would cost more than it saves.
        p = takeDigits(p + 1, readable, significand);
        power = -static_cast<std::int64_t>(p - integerEnd - 1);
    }
    const auto all = static_cast<std::size_t>(p - body) - (integerEnd != p ? 1 : 0);
    std::size_t zeros = 0; // before the first other digit: not significant
    for (const char* z = body; z != p && (*z == '0' || *z == '.'); ++z) {
        zeros += *z == '0' ? 1 : 0;
    }
    number.hasDigit = all > 0;
    number.digits = all - zeros;
    if (number.hasDigit && (*p | 0x20) == 'e') {
        ++p;
        const bool negativeExponent = *p == '-';
        p += (*p == '-' || *p == '+') ? 1 : 0;
        std::int64_t exponent = 0;
        unsigned count = 0;
        for (unsigned d; (d = digitOf(*p)) <= 9; ++p, ++count) {
            exponent = std::min(exponent * 10 + static_cast<std::int64_t>(d), kExponentDigitsLimit);
        }
        number.exponentDigits = count;
        power += negativeExponent ? -exponent : exponent;
    }
    number.end = p;
    number.significand = significand;
    number.power = power;
    return number;
}
