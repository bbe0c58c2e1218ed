#include "core/attitude_record.hpp"

#include "core/byte_order.hpp"

#include <bit>
#include <cmath>
#include <limits>

// The record's time fields are defined by arithmetic with a 64-bit
// significand (the x87 extended type). long double is that type on x86-64
// only: on aarch64 and s390x it has 113 bits, elsewhere it is a plain double,
// and each gives other microseconds for some times. So the products are
// formed here in integer arithmetic on the double's significand, which gives
// the same bits on every host.

namespace {

using record_detail::roundsUp;

constexpr std::int32_t kOutOfRange = std::numeric_limits<std::int32_t>::min();

// A finite double as (-1)^negative * significand * 2^exponent.
struct Decomposed {
    bool finite;
    bool negative;
    std::uint64_t significand;
    int exponent;
};

Decomposed decompose(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        return {false, negative, 0, 0};
    }
    if (biased == 0) {
        return {true, negative, fraction, -1074};
    }
    return {true, negative, fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// x >> shift, rounded to nearest with ties to even, for any shift >= 1.
std::uint64_t shiftRightRoundingToEven(std::uint64_t x, int shift) {
    if (shift > 64) {
        return 0; // x < 2^64 < half a unit of the result
    }
    if (shift == 64) {
        const std::uint64_t half = std::uint64_t{1} << 63;
        return x > half ? 1 : 0; // a tie goes to the even 0
    }
    const std::uint64_t quotient = x >> shift;
    const std::uint64_t rest = x & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return quotient + roundsUp(quotient, rest, half);
}

// significand * 2^exponent rounded to the nearest double, ties to even, with
// the double's subnormals and its overflow to infinity. The bits are put
// together directly: ldexp is exact here too, but a library call per record.
double roundToDouble(bool negative, std::uint64_t significand, int exponent) {
    std::uint64_t bits = 0;
    if (significand != 0) {
        const int top = static_cast<int>(std::bit_width(significand)) - 1 + exponent;
        int lowest = top - 52 > -1074 ? top - 52 : -1074; // weight of the last bit kept
        const int shift = lowest - exponent;
        std::uint64_t kept = shift <= 0 ? significand << -shift // at most 53 bits: exact
                                        : shiftRightRoundingToEven(significand, shift);
        if ((kept >> 53) != 0) { // rounding carried to 2^53
            kept >>= 1;
            ++lowest;
        }
        if ((kept >> 52) == 0) {
            bits = kept; // subnormal: lowest is -1074
        } else if (lowest + 1075 >= 0x7FF) {
            bits = std::uint64_t{0x7FF} << 52; // infinity
        } else {
            bits =
                (static_cast<std::uint64_t>(lowest + 1075) << 52) | (kept & ((std::uint64_t{1} << 52) - 1));
        }
    }
    if (negative) {
        bits |= std::uint64_t{1} << 63;
    }
    return std::bit_cast<double>(bits);
}

} // namespace

std::int32_t record_detail::secondsInGeneral(double t) {
    const Decomposed d = decompose(t);
    if (!d.finite) {
        return kOutOfRange;
    }
    // 3600 = 225 * 2^4 and the significand has at most 53 bits, so the
    // product significand * 225 (below 2^61) is exact in 64 bits: this is
    // t * 3600 with no rounding at all.
    const std::uint64_t product = d.significand * 225;
    const int shift = d.exponent + 4;
    std::uint64_t whole = 0; // magnitude truncated toward zero
    if (shift >= 0) {
        if (product != 0 && (shift >= 32 || (product >> (32 - shift)) != 0)) {
            return kOutOfRange; // 2^32 or more
        }
        whole = product << shift;
    } else if (shift > -64) {
        whole = product >> -shift;
    }
    if (!d.negative) {
        return whole <= 0x7FFF'FFFFu ? static_cast<std::int32_t>(whole) : kOutOfRange;
    }
    return whole <= 0x8000'0000u ? static_cast<std::int32_t>(-static_cast<std::int64_t>(whole)) : kOutOfRange;
}

namespace {

// t * 3 600 000 000 rounded to a 64-bit significand (the first of the two
// roundings), as significand * 2^exponent, for a finite t.
struct MicroProduct {
    std::uint64_t significand;
    int exponent;
};

MicroProduct firstRoundedMicroProduct(const Decomposed& d) {
    // 3 600 000 000 = 3 515 625 * 2^10, and 3 515 625 < 2^22: the exact
    // product significand * 3 515 625 has up to 75 bits, held as high:low.
    constexpr std::uint64_t kOddFactor = 3515625;
    const std::uint64_t lowPart = (d.significand & 0xFFFF'FFFFu) * kOddFactor; // < 2^54
    const std::uint64_t highPart = (d.significand >> 32) * kOddFactor;         // < 2^43
    const std::uint64_t low = lowPart + (highPart << 32);
    const std::uint64_t high = (highPart >> 32) + (low < lowPart ? 1u : 0u);
    MicroProduct product{low, d.exponent + 10};
    if (high != 0) {
        // To a 64-bit significand, ties to even. The exponent is unbounded
        // here, as in the extended type, whose range no product of a finite
        // double leaves.
        const auto shift = static_cast<int>(std::bit_width(high)); // 1 to 11 bits beyond 64
        product.significand = (high << (64 - shift)) | (low >> shift);
        const std::uint64_t rest = low & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        product.exponent += shift;
        product.significand += roundsUp(product.significand, rest, half);
        if (product.significand == 0) { // carried out of 2^64
            product.significand = std::uint64_t{1} << 63;
            ++product.exponent;
        }
    }
    return product;
}

} // namespace

double roundedMicroProduct(double t) {
    const Decomposed d = decompose(t);
    if (!d.finite) {
        return t * 3600000000.0; // an infinity stays one, NaN stays NaN
    }
    const MicroProduct product = firstRoundedMicroProduct(d);
    // Second rounding: to a double.
    return roundToDouble(d.negative, product.significand, product.exponent);
}

std::int32_t record_detail::microsecondsInGeneral(double t) {
    const double product = roundedMicroProduct(t);
    if (!std::isfinite(product)) {
        return kOutOfRange;
    }
    // The remainder of product by 1 000 000 with a truncated quotient, then
    // truncated itself. Below 2^63 in magnitude that is the remainder of the
    // truncated product (the fraction of the product only moves the
    // remainder within the same whole number), computed in integers;
    // beyond, fmod, which is exact.
    if (std::fabs(product) < 9223372036854775808.0) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(product) % 1000000);
    }
    return static_cast<std::int32_t>(std::fmod(product, 1000000.0));
}

AttitudeRecord encodeAttitudeRecord(std::int32_t day, const NavSample& sample) {
    AttitudeRecord record;
    record.day = day;
    record.seconds = recordSeconds(sample.time);
    record.microseconds = recordMicroseconds(sample.time);
    for (const CarriedColumn& carried : kCarriedColumns) {
        record.slots[carried.slot - 1] = sample.*carried.column;
    }
    return record;
}

AttitudeRecord decodeAttitudeRecord(const unsigned char* bytes) {
    AttitudeRecord record;
    record.day = static_cast<std::int32_t>(loadBigEndian32(bytes + kDayOffset));
    record.seconds = static_cast<std::int32_t>(loadBigEndian32(bytes + kSecondsOffset));
    record.microseconds = static_cast<std::int32_t>(loadBigEndian32(bytes + kMicrosecondsOffset));
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot) {
        record.slots[slot - 1] = std::bit_cast<double>(loadBigEndian64(bytes + slotOffset(slot)));
    }
    return record;
}
