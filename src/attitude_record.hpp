#pragma once

#include "nav_sample.hpp"

#include <array>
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

// Whole seconds of a time of day in decimal hours: the exact product t * 3600,
// truncated toward zero; -2147483648 when that does not fit 32 bits.
std::int32_t recordSeconds(double t);

// t * 3 600 000 000 rounded first to a 64-bit significand and then to a
// double, the two roundings that the record's microseconds are built on.
double roundedMicroProduct(double t);

// Microseconds of t: the remainder of roundedMicroProduct(t) by 1 000 000,
// truncated toward zero; -2147483648 when the product is infinite.
std::int32_t recordMicroseconds(double t);

// The record of a sample with the day, as a value.
AttitudeRecord encodeAttitudeRecord(std::int32_t day, const NavSample& sample);

// The same record's kAttitudeRecordSize bytes, stored at out, which has room
// for them: the one place where records become bytes. It runs once per
// sample, so it stores the fields straight from the sample.
void writeAttitudeRecord(unsigned char* out, std::int32_t day, const NavSample& sample);

// A record read back from its kAttitudeRecordSize bytes.
AttitudeRecord decodeAttitudeRecord(const unsigned char* bytes);
