#pragma once

// Numbers for holding the one number path to from_chars: random ones of 1
// to 19 digits at exponents across the whole range and beyond it, the cases
// halfway between neighbouring doubles that 19 digits can write (and their
// neighbours), numbers around 2^53 and 10^19, powers of ten and of five, the
// largest double and just above, the smallest normal and subnormal doubles
// and just below, and zeros of either sign. The unit test checks a few
// hundred thousand; the extended checks run number_path_check on 10^8.

#include "core/number/decimal_to_double.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <system_error>

struct DecimalCase {
    std::uint64_t w; // below 10^19
    std::int64_t q;
    bool negative;
};

inline constexpr std::uint64_t kTenToThe19 = 10'000'000'000'000'000'000u;

class DecimalCaseMaker {
public:
    explicit DecimalCaseMaker(std::uint64_t seed) : random_(seed) {}

    DecimalCase next() {
        DecimalCase c = shaped(kind_++ % 9);
        c.negative = pick(2) == 0;
        return c;
    }

private:
    std::uint64_t pick(std::uint64_t count) { return random_() % count; }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(pick(static_cast<std::uint64_t>(high - low + 1)));
    }

    std::uint64_t digits(unsigned count) {
        std::uint64_t w = 0;
        for (unsigned i = 0; i < count; ++i) {
            w = w * 10 + pick(10);
        }
        return w;
    }

    DecimalCase shaped(unsigned kind) {
        switch (kind) {
        case 0: // any digits, any exponent, beyond the range too
            return {digits(1 + static_cast<unsigned>(pick(19))), between(-360, 330), false};
        case 1: // any digits near the exponents of everyday numbers
            return {digits(1 + static_cast<unsigned>(pick(19))), between(-40, 40), false};
        case 2:
            return halfway();
        case 3: { // around 2^53
            const auto w = static_cast<std::uint64_t>(std::int64_t{1} << 53) +
                           static_cast<std::uint64_t>(between(-2000, 2000));
            return {w, between(-30, 30), false};
        }
        case 4: { // just below 10^19 and around 10^18
            const std::uint64_t w = pick(2) == 0 ? kTenToThe19 - 1 - pick(100000)
                                                 : 1'000'000'000'000'000'000u + pick(200000) - 100000;
            return {w, between(-345, 310), false};
        }
        case 5: { // powers of ten and of five
            std::uint64_t w = 1;
            const unsigned base = pick(2) == 0 ? 10 : 5;
            for (std::uint64_t i = pick(base == 10 ? 19 : 28); i > 0; --i) {
                w *= base;
            }
            return {w, between(-350, 320), false};
        }
        case 6: { // the largest double, 1.7976931348623157e308, and just above
            const unsigned extra = static_cast<unsigned>(pick(3));
            std::uint64_t w = 17976931348623157;
            for (unsigned i = 0; i < extra; ++i) {
                w *= 10;
            }
            w += pick(std::uint64_t{2000} * (extra + 1));
            return {w, 308 - 16 - static_cast<std::int64_t>(extra), false};
        }
        case 7: { // the smallest normal and subnormal doubles, half the latter, and just below
            static constexpr std::array<std::uint64_t, 3> kEdges{22250738585072014, 49406564584124654,
                                                                 24703282292062327};
            static constexpr std::array<std::int64_t, 3> kPowers{-308 - 16, -324 - 16, -324 - 16};
            const std::size_t edge = pick(3);
            return {kEdges[edge] + pick(20000) - 10000, kPowers[edge], false};
        }
        default: // zero, at any exponent
            return {0, between(-400, 400), false};
        }
    }

    // A number exactly halfway between two neighbouring doubles, o * 2^e
    // with o odd and of 54 bits, written w * 10^q in at most 19 digits, or
    // one of its neighbours w - 1 and w + 1. Only q from -4 to 23 can write
    // one.
    DecimalCase halfway() {
        for (;;) {
            const std::int64_t q = between(-4, 23);
            std::uint64_t five = 1;
            for (std::int64_t i = 0; i < (q < 0 ? -q : q); ++i) {
                five *= 5;
            }
            std::uint64_t w = 0;
            if (q >= 0) {
                // o = 5^q * r, r odd; w = r * 2^t.
                const std::uint64_t low = ((std::uint64_t{1} << 53) + five - 1) / five;
                const std::uint64_t high = ((std::uint64_t{1} << 54) - 1) / five;
                if (low > high) {
                    continue;
                }
                const std::uint64_t r = (low + pick(high - low + 1)) | 1;
                if (r > high) {
                    continue;
                }
                const unsigned room = static_cast<unsigned>(std::bit_width((kTenToThe19 - 1) / r)) - 1;
                w = r << pick(room + 1);
            } else {
                // w = o * 2^e * 5^-q, o odd.
                const std::uint64_t o = ((std::uint64_t{1} << 53) + pick(std::uint64_t{1} << 53)) | 1;
                const std::uint64_t limit = (kTenToThe19 - 1) / o / five;
                if (limit == 0) {
                    continue;
                }
                w = o * five << pick(static_cast<unsigned>(std::bit_width(limit)));
            }
            const std::uint64_t step = pick(4);
            w = step == 1 ? w - 1 : step == 2 && w + 1 < kTenToThe19 ? w + 1 : w;
            return {w, q, false};
        }
    }

    std::mt19937_64 random_;
    unsigned kind_ = 0;
};

// The text of a case, as from_chars reads it.
inline std::string decimalText(const DecimalCase& c) {
    return (c.negative ? "-" : "") + std::to_string(c.w) + "e" + std::to_string(c.q);
}

// Holds the number path to from_chars on one case: an empty string, or what
// went wrong. decided says whether the path gave the value.
inline std::string checkDecimalCase(const DecimalCase& c, bool& decided) {
    const std::string text = decimalText(c);
    double expected = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
    double value = 0.0;
    decided = decimalToDouble(c.w, c.q, c.negative, value);
    if (decided) {
        if (result.ec != std::errc{}) {
            return text + ": the path gives " + std::to_string(value) + ", from_chars a range error";
        }
        if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(expected)) {
            char shown[2][40];
            std::to_chars(shown[0], shown[0] + 40, value);
            std::to_chars(shown[1], shown[1] + 40, expected);
            return text + ": the path gives " + shown[0] + ", from_chars " + shown[1];
        }
        return {};
    }
    // What it leaves must be the streaming number's: a range error, a subnormal
    // double, or a number that rounds up to the smallest normal one.
    if (result.ec == std::errc{} && std::isnormal(expected) &&
        std::fabs(expected) != std::numeric_limits<double>::min()) {
        return text + ": the path leaves a normal double to the streaming number";
    }
    return {};
}
