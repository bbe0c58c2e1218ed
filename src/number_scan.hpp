#pragma once

// How the reader takes and converts one number. Two ways that must agree to
// the bit: the grammar, one character at a time, then from_chars, used where
// a number crosses the input buffer's edge; and the fused scanner, which
// takes and converts a number in one pass over a contiguous buffer (a short
// form two words at a time, anything else in general).

#include "byte_order.hpp"
#include "powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

enum class NumberFault { None, NotANumber, OutOfRange };

// White space of the "C" locale: space, tab, LF, VT, FF and CR. No other
// byte is, neither NUL nor any from 0x80 up.
inline bool isWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Which characters a number takes: an optional leading sign; then digits, one
// decimal point before any exponent marker, one exponent marker after a
// digit, and one sign directly after the marker. The first character that
// does not fit ends the number and stays in the input.
struct NumberGrammar {
    bool digit = false;
    bool point = false;
    bool exponent = false;
    bool signMayFollow = true;

    bool accept(char c) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '+' || c == '-') {
            if (!signMayFollow) {
                return false;
            }
        } else if (c == '.') {
            if (point || exponent) {
                return false;
            }
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent || !digit) {
                return false;
            }
            exponent = true;
            signMayFollow = true;
            return true;
        } else {
            return false;
        }
        signMayFollow = false;
        return true;
    }
};

// Converts the characters a number took: the longest leading part that is a
// decimal number, in the "C" locale (from_chars knows no locale). An exponent
// marker with no digit after it is ignored ("2e-" is 2). Text without a digit
// and a range error fail; a value that is subnormal is no range error for
// from_chars, one that rounds to zero is.
inline NumberFault convertNumber(const char* first, const char* last, bool hasDigit, double& value) {
    if (!hasDigit) {
        return NumberFault::NotANumber;
    }
    if (*first == '+') {
        ++first; // from_chars takes no plus sign
    }
    double converted = 0.0;
    const auto result = std::from_chars(first, last, converted, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return NumberFault::OutOfRange;
    }
    if (result.ec != std::errc{}) {
        return NumberFault::NotANumber;
    }
    value = converted;
    return NumberFault::None;
}

struct ScannedNumber {
    const char* stop;  // the first character not taken
    bool ended;        // a character that is not taken stands before the buffer's end
    NumberFault fault; // when ended
    double value;      // when ended and without fault
};

// 10^0 to 10^15 as integers.
inline constexpr auto kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, 16> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Takes the run of decimal digits at p into significand and returns how many
// it took; beyond 19 the significand has overflowed.
inline std::ptrdiff_t takeDigits(const char*& p, const char* last, std::uint64_t& significand) {
    const char* const start = p;
    for (; p < last; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d > 9) {
            break;
        }
        significand = significand * 10 + d;
    }
    return p - start;
}

// The general scanner: takes the same characters as the grammar and gathers
// the significant digits and the decimal exponent on the way. A number whose
// digits form an integer w of at most 2^53 with an exponent e of at most 22
// in magnitude is w * 10^e or w / 10^-e: both operands are exact doubles, so
// the one multiplication or division rounds correctly and gives the same
// double as from_chars. Every other number goes to from_chars.
inline ScannedNumber scanNumberInGeneral(const char* first, const char* last) {
    const char* p = first;
    bool negative = false;
    if (p < last && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // All digits, leading zeros included, go into the significand; with 19 or
    // fewer it cannot overflow, with more the number goes to from_chars.
    std::uint64_t significand = 0;
    auto digits = takeDigits(p, last, significand);
    int scale = 0;
    if (p < last && *p == '.') {
        ++p;
        const auto fractionDigits = takeDigits(p, last, significand);
        digits += fractionDigits;
        scale = -static_cast<int>(std::min<std::ptrdiff_t>(fractionDigits, 1000));
    }
    const bool digit = digits > 0;
    const bool tooManyDigits = digits > 19;
    if (p < last && (*p == 'e' || *p == 'E') && digit) {
        ++p;
        bool negativeExponent = false;
        if (p < last && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int exponent = 0;
        bool exponentDigit = false;
        for (; p < last; ++p) {
            const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (d > 9) {
                break;
            }
            exponentDigit = true;
            if (exponent < 100000) {
                exponent = exponent * 10 + static_cast<int>(d);
            }
        }
        if (exponentDigit) {
            scale += negativeExponent ? -exponent : exponent;
        }
    }
    ScannedNumber result{p, p < last, NumberFault::None, 0.0};
    if (!result.ended) {
        return result;
    }
    if (!digit) {
        result.fault = NumberFault::NotANumber;
    } else if (!tooManyDigits && significand <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const auto w = static_cast<double>(significand);
        const double magnitude = timesPowerOfTen(w, scale);
        result.value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                             (static_cast<std::uint64_t>(negative) << 63));
    } else {
        result.fault = convertNumber(first, p, true, result.value);
    }
    return result;
}

// Where a byte of the word is not a decimal digit, its high bit is set: the
// digits become the values 0 to 9, and the test is made on 7 bits so that no
// carry crosses into the next byte.
inline std::uint64_t notDigitMask(std::uint64_t word) {
    const std::uint64_t values = word ^ 0x3030303030303030u;
    return (((values & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | values) & 0x8080808080808080u;
}

// The number formed by the first count (0 to 8) digits of the word.
inline std::uint64_t leadingDigitsValue(std::uint64_t word, int count) {
    const int half = 32 - 4 * count; // two half shifts: count 0 shifts by 64 and gives 0
    std::uint64_t v = ((word ^ 0x3030303030303030u) << half) << half;
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
            (((v >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
           32;
}

// The position of the first byte at or after from (0 to 16) whose high bit is
// set in the two masks of 16 bytes, or 16.
inline int firstMarked(std::uint64_t mask0, std::uint64_t mask1, int from) {
    if (from < 8) {
        const std::uint64_t rest = mask0 & (~std::uint64_t{0} << (8 * from));
        if (rest != 0) {
            return std::countr_zero(rest) / 8;
        }
        from = 8;
    }
    if (from >= 16) {
        return 16;
    }
    const std::uint64_t rest = mask1 & (~std::uint64_t{0} << (8 * (from - 8)));
    return rest != 0 ? 8 + std::countr_zero(rest) / 8 : 16;
}

// Bytes below position count of a word.
inline std::uint64_t lowBytes(int count) {
    return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

// The bytes from the number's start that the short form may read: a sign and
// two words.
inline constexpr std::ptrdiff_t kShortNumberWindow = 24;

// The form nearly every number of a navigation file has: an optional sign,
// digits with at most one point, at most 15 characters in all after the
// sign, and white space after them. Two words are looked at once instead of
// one character at a time. Returns false for anything else, which then goes
// the general way.
inline bool scanShortNumber(const char* first, const char* last, ScannedNumber& result) {
    if (last - first < kShortNumberWindow) {
        return false;
    }
    const char c = *first;
    const bool negative = c == '-';
    const char* const body = first + ((negative || c == '+') ? 1 : 0);
    std::uint64_t word0 = loadLittleEndian64(body);
    std::uint64_t word1 = loadLittleEndian64(body + 8);
    const std::uint64_t notDigit0 = notDigitMask(word0);
    const std::uint64_t notDigit1 = notDigitMask(word1);
    const int integerDigits = firstMarked(notDigit0, notDigit1, 0);
    int length = integerDigits;
    int fractionDigits = 0;
    if (integerDigits < 16 && body[integerDigits] == '.') {
        length = firstMarked(notDigit0, notDigit1, integerDigits + 1);
        fractionDigits = length - integerDigits - 1;
        // Squeeze the point out: the bytes after it move down one place.
        if (integerDigits < 8) {
            const std::uint64_t keep = lowBytes(integerDigits);
            word0 = (word0 & keep) | ((word0 >> 8) & ~keep) | (word1 << 56);
            word1 >>= 8;
        } else {
            const std::uint64_t keep = lowBytes(integerDigits - 8);
            word1 = (word1 & keep) | ((word1 >> 8) & ~keep);
        }
    }
    const int digits = integerDigits + fractionDigits;
    // What ends the number must be white space: an exponent, a sign or a
    // second point take the general way.
    if (length >= 16 || digits == 0 || !isWhite(body[length])) {
        return false;
    }
    // At most 15 digits: below 2^53, and 10^14 is exact.
    const int head = digits < 8 ? digits : 8;
    const std::uint64_t significand =
        leadingDigitsValue(word0, head) * kIntegerPowersOfTen[static_cast<std::size_t>(digits - head)] +
        leadingDigitsValue(word1, digits - head);
    const double magnitude = static_cast<double>(significand) / kExactPowersOfTen[fractionDigits];
    result.stop = body + length;
    result.ended = true;
    result.fault = NumberFault::None;
    result.value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                         (static_cast<std::uint64_t>(negative) << 63));
    return true;
}

// The fused scanner: the short form where it applies, else the general way.
inline ScannedNumber scanNumber(const char* first, const char* last) {
    ScannedNumber result;
    if (scanShortNumber(first, last, result)) {
        return result;
    }
    return scanNumberInGeneral(first, last);
}
