#include "attitude_record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

std::vector<unsigned char> hex(const std::string& text) {
    std::istringstream in(text);
    std::vector<unsigned char> bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) {
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

using RecordBytes = std::array<unsigned char, kAttitudeRecordSize>;

// A record written out as its documented dump: the three integer fields and
// the non-zero slots (1-based), every other slot zero. The slots' places are
// spelled out here, not taken from the record's layout table, so that a
// fault in the table shows.
RecordBytes dump(const std::string& integers, const std::map<int, std::string>& slots) {
    RecordBytes bytes{};
    const auto head = hex(integers);
    std::copy(head.begin(), head.end(), bytes.begin());
    for (const auto& [slot, text] : slots) {
        const auto value = hex(text);
        std::copy(value.begin(), value.end(), bytes.begin() + 12 + std::ptrdiff_t{8} * (slot - 1));
    }
    return bytes;
}

// What the encoder writes over a buffer of 0xAA bytes: a byte that it leaves
// alone shows.
RecordBytes written(std::int32_t day, const NavSample& sample) {
    RecordBytes bytes;
    bytes.fill(0xAA);
    writeAttitudeRecord(bytes.data(), day, sample);
    return bytes;
}

NavSample sample(double time, double c2, double c3, double c4, double c5, double c6, double c7) {
    return {time, c2, c3, c4, c5, c6, c7};
}

TEST(AttitudeRecord, EncodesTheRoadOfOneLine) {
    const auto bytes = written(123, sample(10.5, 1, 2, 3, 4, 5, 6));
    EXPECT_EQ(bytes, dump("00 00 00 7B  00 00 93 A8  00 00 00 00", {{1, "3F F0 00 00 00 00 00 00"},
                                                                    {2, "40 00 00 00 00 00 00 00"},
                                                                    {5, "40 18 00 00 00 00 00 00"},
                                                                    {9, "40 10 00 00 00 00 00 00"},
                                                                    {10, "40 14 00 00 00 00 00 00"}}));
}

TEST(AttitudeRecord, CarriesColumnsInTheirSlotsAndRoundsTheMicroProductTwice) {
    const auto bytes = written(45, sample(12.3456789, 0.25, -1.5, 99, 3.75, 100, -0.125));
    EXPECT_EQ(bytes, dump("00 00 00 2D  00 00 AD 9C  00 06 C6 88", {{1, "3F D0 00 00 00 00 00 00"},
                                                                    {2, "BF F8 00 00 00 00 00 00"},
                                                                    {5, "BF C0 00 00 00 00 00 00"},
                                                                    {9, "40 0E 00 00 00 00 00 00"},
                                                                    {10, "40 59 00 00 00 00 00 00"}}));
}

TEST(AttitudeRecord, KeepsNegativeZeroAndTheDayAsGiven) {
    const double negativeZero = -0.0;
    const auto bytes = written(-5, sample(1.0, negativeZero, 0, 0, 0, 0, 0));
    EXPECT_EQ(bytes, dump("FF FF FF FB  00 00 0E 10  00 00 00 00", {{1, "80 00 00 00 00 00 00 00"}}));
}

TEST(AttitudeRecord, WriterZeroesTheReservedSlots) {
    // Over a buffer that held other bytes: every reserved slot is written.
    const auto bytes = written(7, sample(10.5, 1, 2, 3, 4, 5, 6));
    for (const std::size_t slot : kReservedSlots) {
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(bytes[slotOffset(slot) + i], 0) << "slot " << slot;
        }
    }
}

TEST(AttitudeRecord, DecodesWhatItWritesAsTheEncodedRecord) {
    const NavSample s{-1.2345, -0.0, 1e-310, 99, std::numeric_limits<double>::max(), -7.5, 0.1};
    const AttitudeRecord record = encodeAttitudeRecord(-5, s);
    const AttitudeRecord back = decodeAttitudeRecord(written(-5, s).data());
    EXPECT_EQ(record.day, back.day);
    EXPECT_EQ(record.seconds, back.seconds);
    EXPECT_EQ(record.microseconds, back.microseconds);
    for (std::size_t i = 0; i < record.slots.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.slots[i]), std::bit_cast<std::uint64_t>(record.slots[i]))
            << "slot " << i + 1;
    }
}

struct TimeCase {
    double time;
    std::int32_t seconds;
    std::int32_t microseconds;
};

TEST(AttitudeRecord, TimeFieldsFollowTheExactAndTwiceRoundedProducts) {
    constexpr std::int32_t kOut = std::numeric_limits<std::int32_t>::min();
    const TimeCase cases[] = {
        {10.5, 37800, 0},
        {12.3456789, 44444, 444040}, // the exact product would give 444039
        {10.0025, 36008, 0},         // a double product would give 36009 seconds
        {10.01, 36035, 0},
        {0.016666666666666666, 59, 0},
        {4.0000045375, 14400, 16335}, // one rounding to a double would give 16334
        {-1.2345, -4444, -200000},
        {-0.0001, 0, -360000},
        {25.5, 91800, 0},
        {24.0, 86400, 0},
        {600000.0, kOut, 0},
        {-600000.0, kOut, 0},
        {1e300, kOut, kOut},
        {-1e300, kOut, kOut},
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {596523.235555, 2147483647, 998000}, // the largest whole second that fits
        {-596523.2355558, -2147483648, -880},
        {std::numeric_limits<double>::denorm_min(), 0, 0},
        {2600000000.3, kOut, 512}, // a product beyond 2^63: its remainder from fmod
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(recordSeconds(c.time), c.seconds);
        EXPECT_EQ(recordMicroseconds(c.time), c.microseconds);
    }
}

TEST(AttitudeRecord, WholeSecondsOfADaySplitAsDocumented) {
    int exact = 0;
    int zeroMicrosecondsEarly = 0;
    int almostASecondEarly = 0;
    for (int k = 1; k < 86400; ++k) {
        const double t = k / 3600.0; // correctly rounded: the double nearest k / 3600
        const std::int32_t seconds = recordSeconds(t);
        const std::int32_t micro = recordMicroseconds(t);
        if (seconds == k && micro == 0) {
            ++exact;
        } else if (seconds == k - 1 && micro == 0) {
            ++zeroMicrosecondsEarly;
        } else if (seconds == k - 1 && micro == 999999) {
            ++almostASecondEarly;
        } else {
            ADD_FAILURE() << "k " << k << " gives " << seconds << " s " << micro << " us";
        }
    }
    EXPECT_EQ(exact, 43394);
    EXPECT_EQ(zeroMicrosecondsEarly, 38554);
    EXPECT_EQ(almostASecondEarly, 4451);
}

// Where long double is the 64-bit-significand type, it computes the time
// fields directly; the portable integer arithmetic must agree with it bit for
// bit.
constexpr bool kExtendedLongDouble = std::numeric_limits<long double>::digits == 64;

std::int32_t extendedSeconds(double t) {
    const long double product = t * 3600.0L; // exact
    if (product >= 2147483648.0L || product <= -2147483649.0L) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(product);
}

double extendedMicroProduct(double t) {
    return static_cast<double>(t * 3600000000.0L);
}

std::int32_t extendedMicroseconds(double t) {
    const double product = extendedMicroProduct(t);
    if (!std::isfinite(product)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::fmod(product, 1000000.0));
}

void expectAgreesWithExtended(double t) {
    ASSERT_EQ(recordSeconds(t), extendedSeconds(t)) << std::hexfloat << t;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(roundedMicroProduct(t)),
              std::bit_cast<std::uint64_t>(extendedMicroProduct(t)))
        << std::hexfloat << t;
    ASSERT_EQ(recordMicroseconds(t), extendedMicroseconds(t)) << std::hexfloat << t;
}

TEST(AttitudeRecord, PortableProductsMatchExtendedPrecisionOnRandomDoubles) {
    if (!kExtendedLongDouble) {
        GTEST_SKIP() << "long double has no 64-bit significand on this host";
    }
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> hours(-48.0, 48.0);
    std::uniform_int_distribution<int> binade(-18, 21); // around the times computed the short way
    for (int i = 0; i < 2'000'000; ++i) {
        // Every finite bit pattern: all magnitudes, both signs, subnormals.
        const double t = std::bit_cast<double>(random());
        if (!std::isfinite(t)) {
            continue;
        }
        expectAgreesWithExtended(t);
        expectAgreesWithExtended(hours(random)); // times of two days either side of zero
        expectAgreesWithExtended(std::ldexp(hours(random), binade(random)));
    }
    for (double t : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), 596523.2355555555, 4.99e298, 5e298, 0x1p-14,
                     std::nextafter(0x1p-14, 0.0), 0x1p19, std::nextafter(0x1p19, 0.0)}) {
        expectAgreesWithExtended(t);
        expectAgreesWithExtended(-t);
    }
}

TEST(AttitudeRecord, PortableProductsMatchExtendedPrecisionOnEveryWholeSecond) {
    if (!kExtendedLongDouble) {
        GTEST_SKIP() << "long double has no 64-bit significand on this host";
    }
    // Every whole second of two days either side of zero, and the doubles
    // next to it, where the two roundings matter most.
    for (int k = -48 * 3600; k <= 48 * 3600; ++k) {
        const double t = k / 3600.0;
        expectAgreesWithExtended(t);
        expectAgreesWithExtended(std::nextafter(t, -100.0));
        expectAgreesWithExtended(std::nextafter(t, 100.0));
    }
}

} // namespace
