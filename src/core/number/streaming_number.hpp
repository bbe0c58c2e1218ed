#pragma once

// The streaming number: any number taken one character at a time, so that
// its text may cross reads of the input and be of any length, in bounded
// space. The reader takes a number this way where the scanner
// (scan_number.hpp) cannot decide it from the text in its buffer: a number
// that reaches the end of the buffered text, that has more than
// kScannedDigits significant digits, that is out of range or at the
// subnormal edge, or that is no number at all. Its value comes from
// decimalToDouble where that decides, else from from_chars on what it kept.
// The grammar is the scanner's, and so is the value of every number both
// take: the tests hold them to each other.

#include "core/number/decimal_to_double.hpp"
#include "core/number/scan_number.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

enum class NumberFault { None, NotANumber, OutOfRange };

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

    // The value by decimalToDouble, where the number has at most
    // kScannedDigits significant digits and that decides it; else false, and
    // value is untouched.
    bool numberPathValue(double& value) const {
        if (kept_ > kScannedDigits) {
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

    void takeDigit(unsigned d) {
        signMayFollow_ = false;
        if (exponentMarker_) {
            exponentDigit_ = true;
            exponent_ = std::min(exponent_ * 10 + static_cast<std::int64_t>(d), kExponentDigitsLimit);
            return;
        }
        digit_ = true;
        if (kept_ < kKeptDigits) {
            if (kept_ > 0 || d != 0) {
                significand_ = kept_ < kScannedDigits ? significand_ * 10 + d : significand_;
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
    std::uint64_t significand_ = 0; // the first kScannedDigits kept digits as an integer
    std::int64_t scale_ = 0;        // the kept digits as an integer, times 10^scale_
    std::int64_t exponent_ = 0;     // the exponent's digits, held at a limit
    std::array<char, kKeptDigits> digits_;
};

// Converts a taken number to the nearest double: by decimalToDouble where
// that decides, else by from_chars on the kept text, in the "C" locale
// (from_chars knows no locale). A number without a digit fails, and so does
// one out of range: beyond the largest double, or not zero yet rounding to
// zero. A subnormal value is no range error for from_chars. value is stored
// only on success.
inline NumberFault convertNumber(const TakenNumber& number, double& value) {
    if (!number.hasDigit()) {
        return NumberFault::NotANumber;
    }
    if (number.numberPathValue(value)) {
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
