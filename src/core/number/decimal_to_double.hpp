#pragma once

// The one fast path from a decimal number to the nearest double, for every
// number of at most 19 significant digits, with or without an exponent: its
// digits as an integer w below 10^19 and the power of ten q of its last
// digit, so that the number is w * 10^q. The reader's two roads and the
// scalar line kernel take their numbers' values from it (the vector kernels
// divide as its first step does, four numbers at a time).
//
// Where w <= 2^53 and |q| <= 22, w and 10^|q| are exact doubles and one
// multiplication or division rounds correctly: Clinger's fast path
// (W. D. Clinger, "How to read floating point numbers accurately", 1990).
//
// Otherwise the Eisel-Lemire step (D. Lemire, "Number parsing at a gigabyte
// per second", Software: Practice and Experience 51(8), 2021): w, shifted so
// that its top bit is set, times the 128 top bits of 5^q (kPowersOfFive)
// gives the result's 53 significant bits, a bit to round by and the bits that
// say whether it lies exactly halfway; the power of two comes from q. For
// w < 10^19 that product decides every case and no slower fallback is needed
// (N. Mushtak and D. Lemire, "Fast number parsing without fallback", Software:
// Practice and Experience 53(7), 2023).
//
// What it leaves to the streaming number, which asks from_chars: a non-zero
// number whose double would be subnormal or zero, or that lies beyond the
// largest double, where the range errors and the subnormal edge are decided.

#include "core/number/full_product.hpp"
#include "core/number/powers_of_five.hpp"
#include "core/number/powers_of_ten.hpp"

#include <bit>
#include <cassert>
#include <cstdint>

// Sets value to the double nearest (-)w * 10^q and returns true, or returns
// false, value untouched, where the number is the streaming number's. w is
// below 10^19.
inline bool decimalToDouble(std::uint64_t w, std::int64_t q, bool negative, double& value) {
    assert(w < 10'000'000'000'000'000'000u);
    const std::uint64_t sign = static_cast<std::uint64_t>(negative) << 63;
    if (w <= (std::uint64_t{1} << 53) && q >= -22 && q <= 22) {
        const double x = static_cast<double>(w);
        const double magnitude = q < 0 ? x / kExactPowersOfTen[static_cast<std::size_t>(-q)]
                                       : x * kExactPowersOfTen[static_cast<std::size_t>(q)];
        value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | sign);
        return true;
    }
    if (w == 0) {
        value = std::bit_cast<double>(sign); // zero, whatever the exponent
        return true;
    }
    if (q < kSmallestPowerOfFive || q > kLargestPowerOfFive) {
        return false; // zero or beyond the largest double, from a non-zero w
    }
    const int leading = std::countl_zero(w);
    const std::uint64_t top = w << leading;
    const PowerOfFive& power = kPowersOfFive[static_cast<std::size_t>(q - kSmallestPowerOfFive)];
    auto [high, low] = fullProduct(top, power.high);
    // 52 stored bits, the hidden one, one to round by and one that the top
    // bit of the product may take: the 9 bits below them all ones means that
    // the low half of the power could carry into them.
    constexpr std::uint64_t kBelowKept = ~std::uint64_t{0} >> 55;
    if ((high & kBelowKept) == kBelowKept) {
        const std::uint64_t second = fullProduct(top, power.low).high;
        low += second;
        high += second > low ? 1 : 0;
    }
    const auto upper = static_cast<int>(high >> 63);
    const int shift = upper + 64 - 52 - 3;
    std::uint64_t significand = high >> shift; // 54 or 55 bits: the kept ones and one to round by
    // The power of two: floor(log2(10^q)) + 63, from 217706 / 2^16 just above
    // log2(10) (a shift of a signed integer rounds toward minus infinity),
    // then the place of the top bit, and the bias.
    // cppcheck-suppress shiftNegativeLHS ; defined since C++20, as the floor
    const std::int64_t log2Floor = (217706 * q) >> 16;
    std::int64_t exponent = log2Floor + 63 + upper - leading + 1023;
    if (exponent <= 0) {
        return false; // subnormal or zero
    }
    // Exactly halfway between two doubles: only where 5^|q| has few enough
    // bits that the product can be exact, and nothing was dropped below the
    // rounding bit. Then the even one, not the one above.
    if (low <= 1 && q >= -4 && q <= 23 && (significand & 3) == 1 && (significand << shift) == high) {
        significand &= ~std::uint64_t{1};
    }
    significand += significand & 1;
    significand >>= 1;
    if (significand >= (std::uint64_t{2} << 52)) { // rounding carried into a new bit
        significand = std::uint64_t{1} << 52;
        ++exponent;
    }
    if (exponent >= 0x7FF) {
        return false; // beyond the largest double
    }
    const std::uint64_t stored = significand & ~(std::uint64_t{1} << 52);
    value = std::bit_cast<double>(stored | (static_cast<std::uint64_t>(exponent) << 52) | sign);
    return true;
}
