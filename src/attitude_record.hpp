#pragma once

#include "nav_sample.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

// One record of the binary attitude file: 172 bytes on disk, big-endian,
// packed, with no header or separator between records.
struct AttitudeRecord {
    std::int32_t day = 0;
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    std::array<double, 20> slots{}; // slot n is slots[n - 1]
};

inline constexpr std::size_t kAttitudeRecordSize = 172;
using AttitudeRecordBytes = std::array<unsigned char, kAttitudeRecordSize>;

// Whole seconds of a time of day in decimal hours: the exact product t * 3600,
// truncated toward zero; -2147483648 when that does not fit 32 bits.
std::int32_t recordSeconds(double t);

// t * 3 600 000 000 rounded first to a 64-bit significand and then to a
// double, the two roundings that the record's microseconds are built on.
double roundedMicroProduct(double t);

// Microseconds of t: the remainder of roundedMicroProduct(t) by 1 000 000,
// truncated toward zero; -2147483648 when the product is infinite.
std::int32_t recordMicroseconds(double t);

AttitudeRecord encodeAttitudeRecord(std::int32_t day, const NavSample& sample);

// Stores the record's 172 bytes, big-endian, at out.
void storeAttitudeRecord(const AttitudeRecord& record, unsigned char* out);

AttitudeRecordBytes attitudeRecordBytes(const AttitudeRecord& record);

// Reads a record back from its 172 bytes.
AttitudeRecord decodeAttitudeRecord(const unsigned char* bytes);

// Encodes the sample with the day and stores its bytes at out (172 bytes).
void writeAttitudeRecord(unsigned char* out, std::int32_t day, const NavSample& sample);
