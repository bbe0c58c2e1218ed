#pragma once

// The binary attitude record: its layout on disk (one table of offsets, the
// carried columns and the reserved slots), the time fields formed from a
// sample's time, and the one encoder and decoder of its 172 bytes.

#include "core/byte_order.hpp"
#include "core/nav_sample.hpp"
#include "core/number/full_product.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kSlotCount = 20;

// One record of the binary attitude file.
struct AttitudeRecord {
    std::int32_t day = 0;
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    std::array<double, kSlotCount> slots{}; // slot n is slots[n - 1]
};

// The record's layout on disk, the one place that says it: every field
// big-endian and packed, the records one after another with no header or
// separator. The encoder, the decoder, the dump, the fuzzers and the tests
// all take it from here.
inline constexpr std::size_t kDayOffset = 0;
inline constexpr std::size_t kSecondsOffset = 4;
inline constexpr std::size_t kMicrosecondsOffset = 8;

// Where slot n (1 to kSlotCount) starts: eight bytes each, from byte 12.
constexpr std::size_t slotOffset(std::size_t slot) {
    return 12 + 8 * (slot - 1);
}

inline constexpr std::size_t kAttitudeRecordSize = slotOffset(kSlotCount + 1);
static_assert(kAttitudeRecordSize == 172);

// The sample's columns that a record carries, each into its slot, in slot
// order; column4 goes into none.
struct CarriedColumn {
    std::size_t slot;
    double NavSample::*column;
};
inline constexpr std::array<CarriedColumn, 5> kCarriedColumns = {{{1, &NavSample::column2},
                                                                  {2, &NavSample::column3},
                                                                  {5, &NavSample::column7},
                                                                  {9, &NavSample::column5},
                                                                  {10, &NavSample::column6}}};

// Every other slot is reserved: it holds zero (eight 00 bytes).
inline constexpr std::array<std::size_t, kSlotCount - kCarriedColumns.size()> kReservedSlots = [] {
    std::array<std::size_t, kSlotCount - kCarriedColumns.size()> reserved{};
    std::size_t count = 0;
    std::size_t carried = 0;
    // With the carried columns out of slot order, more slots would be taken
    // for reserved than there are, and this would not compile.
    for (std::size_t slot = 1; slot <= kSlotCount; ++slot) {
        if (carried < kCarriedColumns.size() && kCarriedColumns[carried].slot == slot) {
            ++carried;
        } else {
            reserved[count++] = slot;
        }
    }
    return reserved;
}();

// The time fields are formed in integer arithmetic on the double's
// significand (attitude_record.cpp says why). The usual times, from 2^-14 to
// below 2^19 hours in magnitude, take a short way here, inline, for the
// conversion loops; any other time the general way.
namespace record_detail {

std::int32_t secondsInGeneral(double t);
std::int32_t microsecondsInGeneral(double t);

// Whether a value with this kept part and this dropped rest rounds up, to
// nearest with ties to even. Computed without branches: the rest is as good
// as random from one time to the next.
inline std::uint64_t roundsUp(std::uint64_t kept, std::uint64_t rest, std::uint64_t half) {
    const auto above = static_cast<std::uint64_t>(rest > half);
    const auto tie = static_cast<std::uint64_t>(rest == half);
    return above | (tie & kept & 1);
}

// A usual time: its biased exponent is 1009 to 1041.
inline bool isUsualTime(std::uint64_t bits) {
    return ((static_cast<unsigned>(bits >> 52) & 0x7FF) - 1009) <= 1041 - 1009;
}

inline std::uint64_t significandOf(std::uint64_t bits) {
    return (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
}

} // namespace record_detail

// Whole seconds of a time of day in decimal hours: the exact product t * 3600,
// truncated toward zero; -2147483648 when that does not fit 32 bits.
inline std::int32_t recordSeconds(double t) {
    const auto bits = std::bit_cast<std::uint64_t>(t);
    if (!record_detail::isUsualTime(bits)) {
        return record_detail::secondsInGeneral(t);
    }
    // The exact product is significand * 225 * 2^(biased - 1071); its whole
    // part fits 31 bits.
    const auto biased = static_cast<unsigned>(bits >> 52) & 0x7FF;
    const auto seconds =
        static_cast<std::int32_t>((record_detail::significandOf(bits) * 225) >> (1071 - biased));
    return (bits >> 63) != 0 ? -seconds : seconds;
}

// t * 3 600 000 000 rounded first to a 64-bit significand and then to a
// double, the two roundings that the record's microseconds are built on.
double roundedMicroProduct(double t);

// Microseconds of t: the remainder of roundedMicroProduct(t) by 1 000 000,
// truncated toward zero; -2147483648 when the product is infinite.
inline std::int32_t recordMicroseconds(double t) {
    const auto bits = std::bit_cast<std::uint64_t>(t);
    if (!record_detail::isUsualTime(bits)) {
        return record_detail::microsecondsInGeneral(t);
    }
    // The exact product X = significand * 3 515 625 (3 600 000 000 =
    // 3 515 625 * 2^10) has 74 or 75 bits, held as high:low (10 or 11 in
    // high), and t * 3 600 000 000 is X * 2^-fraction, fraction 24 to 56: the
    // product of a usual time is below 2^51, and every whole number there is
    // a double. The two roundings take X to a multiple of u = 2^(bits - 64),
    // then of g = 2^(bits - 53), both multiples of a whole number's 2^fraction;
    // so the rounded product reaches a whole number N exactly when
    // X + g / 2 does, but where X + g / 2 lies within u / 2 below N: there the
    // first rounding decides (ties, and which way it went), and the two
    // roundings are taken one after the other. That is a window of 2^-27 of
    // a microsecond or less around the times of a day, taken by no 50 Hz time.
    const Product128 product = fullProduct(record_detail::significandOf(bits), 3515625);
    const std::uint64_t low = product.low;
    const std::uint64_t high = product.high;
    const auto wide = static_cast<unsigned>(high >> 10); // 1 where X has 75 bits
    const std::uint64_t halfGrid = std::uint64_t{1} << (20 + wide);
    const std::uint64_t upLow = low + halfGrid;
    const std::uint64_t upHigh = high + (upLow < low ? 1u : 0u);
    const auto biased = static_cast<unsigned>(bits >> 52) & 0x7FF;
    const unsigned fraction = 1065 - biased;
    // A window of 2^10 (u / 2 or more) below the next whole number, and the
    // same above, which a carry out of the fraction's bits leaves.
    const std::uint64_t fractionMask = (std::uint64_t{1} << fraction) - 1;
    if (((upLow + 1024) & fractionMask) < 2048) [[unlikely]] {
        return record_detail::microsecondsInGeneral(t);
    }
    const std::uint64_t whole = (upHigh << (64 - fraction)) | (upLow >> fraction);
    const auto micro = static_cast<std::int32_t>(whole % 1000000);
    return (bits >> 63) != 0 ? -micro : micro;
}

// The record of a sample with the day, as a value.
AttitudeRecord encodeAttitudeRecord(std::int32_t day, const NavSample& sample);

// The fields of a record that change from sample to sample, stored at out:
// the time fields and the carried slots. Over a blank record of the day
// (writeBlankRecord) they make the sample's record.
inline void writeSampleFields(unsigned char* out, const NavSample& sample) {
    storeBigEndian32(out + kSecondsOffset, static_cast<std::uint32_t>(recordSeconds(sample.time)));
    storeBigEndian32(out + kMicrosecondsOffset, static_cast<std::uint32_t>(recordMicroseconds(sample.time)));
    // Unrolled in every build, so that each slot's place is a constant: a
    // loop over the table costs a plain line a tenth more.
#pragma GCC unroll 5
    for (const CarriedColumn& carried : kCarriedColumns) {
        storeBigEndian64(out + slotOffset(carried.slot),
                         std::bit_cast<std::uint64_t>(sample.*carried.column));
    }
}

// The same record's kAttitudeRecordSize bytes, stored at out, which has room
// for them: the one place where records become bytes. It runs once per
// sample, inline, and stores the fields straight from the sample.
inline void writeAttitudeRecord(unsigned char* out, std::int32_t day, const NavSample& sample) {
    storeBigEndian32(out + kDayOffset, static_cast<std::uint32_t>(day));
    writeSampleFields(out, sample);
    // Each slot stored once: the carried ones, and zero in the reserved
    // ones. Zeroing all of them first and the carried ones over them costs
    // more where the processor meets the overlapping stores badly.
    for (const std::size_t slot : kReservedSlots) {
        storeBigEndian64(out + slotOffset(slot), 0);
    }
}

// The bytes that every record of a run shares, stored at out: the day, and
// zero in the reserved slots (and in the fields that writeSampleFields
// fills). A run lays them once per place in its output buffer, and then
// writes only each sample's fields over them.
inline std::array<unsigned char, kAttitudeRecordSize> blankRecord(std::int32_t day) {
    std::array<unsigned char, kAttitudeRecordSize> blank{};
    storeBigEndian32(blank.data() + kDayOffset, static_cast<std::uint32_t>(day));
    return blank;
}

// How a record is written: whole, or only its sample's fields over a blank
// record of the run's day.
enum class RecordForm { whole, overBlank };

// A record read back from its kAttitudeRecordSize bytes.
AttitudeRecord decodeAttitudeRecord(const unsigned char* bytes);
