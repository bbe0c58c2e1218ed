#pragma once

// The two roads by which the reader takes a number.
//
// The fast road takes the short form (a sign, digits and one point, at most
// 15 characters after the sign, white space after them) from a contiguous
// buffer two words at a time, and converts it by the one number path
// (decimal_to_double.hpp), with one exact division.
//
// The careful road takes any number one character at a time by the grammar,
// so that its text may cross reads, keeps what decides its value in bounded
// space however long the text is, and converts that by the one number path
// where it has at most 19 significant digits, else with from_chars.
//
// Where the fast road takes a number, both give the same double to the bit;
// the tests hold them to each other.

#include "core/byte_order.hpp"
#include "core/decimal_to_double.hpp"
#include "core/powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

enum class NumberFault { None, NotANumber, OutOfRange };

// White space of the "C" locale: space, tab, LF, VT, FF and CR. No other
// byte is, neither NUL nor any from 0x80 up.
inline bool isWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// ---------------------------------------------------------------------------
// The careful road

// Significant digits kept of a number's text. Rounding is decided at the
// points halfway between neighbouring doubles (the limits of overflow and of
// underflow to zero among them), and each of those has at most 768
// significant digits. So the first 800 digits, and whether any digit after
// them is non-zero, put a number on the same side of every such point as all
// of its digits do: the double it rounds to, and whether it is out of range,
// stay the same.
inline constexpr std::size_t kKeptDigits = 800;

// The longest kept text: a sign, the kept digits, a 1 standing for the
// non-zero digits dropped after them, and an exponent of the form e-99999999.
inline constexpr std::size_t kKeptTextCapacity = 1 + kKeptDigits + 1 + 10;

// A number taken one character at a time. The grammar: an optional leading
// sign; then digits, one decimal point before any exponent marker, one
// exponent marker after a digit, and one sign directly after the marker. The
// first character that does not fit ends the number.
//
// Its value is kept as significant digits times a power of ten. Leading zeros
// are not kept (after the point each lowers the power); of the digits beyond
// kKeptDigits only whether one is non-zero is kept (before the point each
// raises the power). An exponent marker that no digit follows is ignored, as
// the conversion of the longest leading decimal number ignores it ("2e-" is 2).
class TakenNumber {
public:
    // Takes c if it fits the number so far; else returns false and c is not
    // part of the number.
    bool take(char c) {
        const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
        if (d <= 9) {
            takeDigit(d);
            return true;
        }
        if (c == '+' || c == '-') {
            if (!signMayFollow_) {
                return false;
            }
            (exponentMarker_ ? negativeExponent_ : negative_) = c == '-';
        } else if (c == '.') {
            if (point_ || exponentMarker_) {
                return false;
            }
            point_ = true;
        } else if (c == 'e' || c == 'E') {
            if (exponentMarker_ || !digit_) {
                return false;
            }
            exponentMarker_ = true;
            signMayFollow_ = true;
            return true;
        } else {
            return false;
        }
        signMayFollow_ = false;
        return true;
    }

    // Whether a digit stands before any exponent marker: without one the text
    // is no number.
    bool hasDigit() const { return digit_; }

    // The value from the one fast path, where the number has at most 19
    // significant digits and the path decides it; else false, and value is
    // untouched.
    bool fastValue(double& value) const {
        if (kept_ > kFastDigits) {
            return false;
        }
        const std::int64_t power =
            scale_ + (exponentDigit_ ? (negativeExponent_ ? -exponent_ : exponent_) : 0);
        return decimalToDouble(significand_, power, negative_, value);
    }

    // The text that decides the value, in a form that from_chars reads: the
    // sign, the kept digits, a 1 when a non-zero digit was dropped after them,
    // and the exponent that places them. Written into text; at most
    // kKeptTextCapacity bytes, whatever the length of the number.
    std::string_view keptText(std::array<char, kKeptTextCapacity>& text) const {
        char* p = text.data();
        if (negative_) {
            *p++ = '-';
        }
        if (kept_ == 0) {
            *p++ = '0'; // zero, whatever the exponent
            return {text.data(), static_cast<std::size_t>(p - text.data())};
        }
        p = std::copy_n(digits_.data(), kept_, p);
        std::int64_t power = scale_;
        if (droppedNonZero_) {
            *p++ = '1';
            --power;
        }
        if (exponentDigit_) {
            power += negativeExponent_ ? -exponent_ : exponent_;
        }
        // Beyond 10^8 either way every kept value is out of range, as it is
        // with the power itself.
        power = std::clamp<std::int64_t>(power, -kPowerLimit, kPowerLimit);
        *p++ = 'e';
        p = std::to_chars(p, text.data() + text.size(), power).ptr;
        return {text.data(), static_cast<std::size_t>(p - text.data())};
    }

private:
    static constexpr std::int64_t kPowerLimit = 99'999'999;
    // Where the exponent's digits are held. A text's own digits move its
    // power by at most its length, so an exponent must count in full up to
    // far beyond any length a file can have ("0." and 10^9 zeros, then
    // "1e1000000000", is 0.1); beyond this limit the value is out of range
    // or zero whatever the digits, and the power stays far from overflow.
    static constexpr std::int64_t kExponentLimit = 100'000'000'000'000'000;
    static constexpr std::size_t kFastDigits = 19;

    void takeDigit(unsigned d) {
        signMayFollow_ = false;
        if (exponentMarker_) {
            exponentDigit_ = true;
            exponent_ = std::min(exponent_ * 10 + static_cast<std::int64_t>(d), kExponentLimit);
            return;
        }
        digit_ = true;
        if (kept_ < kKeptDigits) {
            if (kept_ > 0 || d != 0) {
                significand_ = kept_ < kFastDigits ? significand_ * 10 + d : significand_;
                digits_[kept_++] = static_cast<char>('0' + d);
            }
            scale_ -= point_ ? 1 : 0;
        } else {
            droppedNonZero_ = droppedNonZero_ || d != 0;
            scale_ += point_ ? 0 : 1;
        }
    }

    bool negative_ = false;
    bool digit_ = false;
    bool point_ = false;
    bool exponentMarker_ = false;
    bool signMayFollow_ = true;
    bool negativeExponent_ = false;
    bool exponentDigit_ = false;
    bool droppedNonZero_ = false;
    std::size_t kept_ = 0;
    std::uint64_t significand_ = 0; // the first kFastDigits kept digits as an integer
    std::int64_t scale_ = 0;        // the kept digits as an integer, times 10^scale_
    std::int64_t exponent_ = 0;     // the exponent's digits, held at a limit
    std::array<char, kKeptDigits> digits_;
};

// Converts a taken number to the nearest double: by the one fast path where
// it decides, else by from_chars on the kept text, in the "C" locale
// (from_chars knows no locale). A number without a digit fails, and so does
// one out of range: beyond the largest double, or not zero yet rounding to
// zero. A subnormal value is no range error for from_chars. value is stored
// only on success.
inline NumberFault convertNumber(const TakenNumber& number, double& value) {
    if (!number.hasDigit()) {
        return NumberFault::NotANumber;
    }
    if (number.fastValue(value)) {
        return NumberFault::None;
    }
    std::array<char, kKeptTextCapacity> text;
    const std::string_view kept = number.keptText(text);
    double converted = 0.0;
    const auto result =
        std::from_chars(kept.data(), kept.data() + kept.size(), converted, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return NumberFault::OutOfRange;
    }
    if (result.ec != std::errc{}) {
        return NumberFault::NotANumber;
    }
    value = converted;
    return NumberFault::None;
}

// ---------------------------------------------------------------------------
// The fast road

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

// The bytes from a number's start that the fast road reads: a sign and two
// words.
inline constexpr std::ptrdiff_t kShortNumberWindow = 17;

// Takes a number of the short form at first and stores its value: an
// optional sign, digits with at most one point, at most 15 characters in all
// after the sign, and white space after them. Returns the first character
// after the number, or nullptr for any other form, which the careful road
// then takes; value is then untouched. At least kShortNumberWindow bytes
// from first must lie before last.
inline const char* takeShortNumber(const char* first, [[maybe_unused]] const char* last, double& value) {
    assert(last - first >= kShortNumberWindow);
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
    // second point take the careful road.
    if (length >= 16 || digits == 0 || !isWhite(body[length])) {
        return nullptr;
    }
    // At most 15 digits.
    const int head = digits < 8 ? digits : 8;
    const std::uint64_t significand =
        leadingDigitsValue(word0, head) * kIntegerPowersOfTen[static_cast<std::size_t>(digits - head)] +
        leadingDigitsValue(word1, digits - head);
    if (!decimalToDouble(significand, -fractionDigits, negative, value)) {
        return nullptr;
    }
    return body + length;
}
