#pragma once

// The full 128-bit product of two 64-bit integers: the number path's step
// from a number's digits to its double, and the record's exact microseconds,
// take it in one multiplication.

#include <cstdint>

// The 128-bit product of a and b, as its high and its low 64 bits.
struct Product128 {
    std::uint64_t high;
    std::uint64_t low;
};

inline Product128 fullProduct(std::uint64_t a, std::uint64_t b) {
    // A GNU extension on 64-bit hosts, which every host of the tool has.
    __extension__ typedef unsigned __int128 UnsignedInt128;
    const UnsignedInt128 product = UnsignedInt128{a} * b;
    // cppcheck-suppress shiftTooManyBits ; the product has 128 bits
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}
