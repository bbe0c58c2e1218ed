/*
 * Holds the attitude record's encoder, its decoder and the split of a time in hours into seconds
 * and microseconds to results found in other ways. Whole records are compared with bytes written
 * out by hand, and the time fields with tables of fixed expectations. Where long double has a
 * 64-bit significand, the same fields are also computed with it and compared bit for bit, over
 * random times and chosen edges. The short way to the microseconds is compared with the general
 * way on every host. Random times come from fixed seeds, so the generator's sequence is the same
 * on each run.
 */
#include "core/attitude_record.hpp"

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

// Reads hexadecimal numbers parted by white space, one byte each, so double spaces may group the
// fields. Reading stops at the end or at the first token that is no hexadecimal number, and a
// number above FF would keep only its low eight bits. A mistyped dump therefore shows as a failed
// comparison, not as an error here.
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
    // The braces set every byte to zero first, so a slot that the caller does not name is expected
    // to be zero in the comparison, not ignored.
    RecordBytes bytes{};
    const auto head = hex(integers);
    std::copy(head.begin(), head.end(), bytes.begin());
    for (const auto& [slot, text] : slots) {
        const auto value = hex(text);
        // Three 4-byte integers come first, then slots of 8 bytes: slot 1 begins at byte 12, slot
        // 5 at 44 and slot 10 at 84. The numbers count from 1, hence the subtraction.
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

// The values fill NavSample in the order of its members. The tests below tell the columns apart by
// value alone, so a change in that order shows as values in the wrong slots.
NavSample sample(double time, double c2, double c3, double c4, double c5, double c6, double c7) {
    return {time, c2, c3, c4, c5, c6, c7};
}

// 10.5 hours are 37 800 seconds, 93 A8 in hexadecimal, with no microseconds left. The six columns
// hold 1 to 6, so each slot's value tells where it came from: 1 and 2 stay in slots 1 and 2, 6
// goes to slot 5, 4 to slot 9 and 5 to slot 10. The 3 appears nowhere in the record.
TEST(AttitudeRecord, EncodesTheRoadOfOneLine) {
    const auto bytes = written(123, sample(10.5, 1, 2, 3, 4, 5, 6));
    EXPECT_EQ(bytes, dump("00 00 00 7B  00 00 93 A8  00 00 00 00", {{1, "3F F0 00 00 00 00 00 00"},
                                                                    {2, "40 00 00 00 00 00 00 00"},
                                                                    {5, "40 18 00 00 00 00 00 00"},
                                                                    {9, "40 10 00 00 00 00 00 00"},
                                                                    {10, "40 14 00 00 00 00 00 00"}}));
}

// 12.3456789 hours are 44 444 seconds (AD 9C) and a fraction. The exact product in microseconds
// lies just below 44 444 444 040, and rounding it to a double lifts it onto that number, so the
// field holds 444 040 (06 C6 88) where cutting off the exact product would give 444 039. The 99 is
// the column that no slot takes.
TEST(AttitudeRecord, CarriesColumnsInTheirSlotsAndRoundsTheMicroProductTwice) {
    const auto bytes = written(45, sample(12.3456789, 0.25, -1.5, 99, 3.75, 100, -0.125));
    EXPECT_EQ(bytes, dump("00 00 00 2D  00 00 AD 9C  00 06 C6 88", {{1, "3F D0 00 00 00 00 00 00"},
                                                                    {2, "BF F8 00 00 00 00 00 00"},
                                                                    {5, "BF C0 00 00 00 00 00 00"},
                                                                    {9, "40 0E 00 00 00 00 00 00"},
                                                                    {10, "40 59 00 00 00 00 00 00"}}));
}

// Compared as bytes because -0.0 == 0.0 holds for doubles: only the sign bit, the leading 80,
// tells them apart. The day goes out in two's complement, most significant byte first, so -5
// becomes FF FF FF FB. One hour gives 3600, or 0E 10.
TEST(AttitudeRecord, KeepsNegativeZeroAndTheDayAsGiven) {
    const double negativeZero = -0.0;
    const auto bytes = written(-5, sample(1.0, negativeZero, 0, 0, 0, 0, 0));
    EXPECT_EQ(bytes, dump("FF FF FF FB  00 00 0E 10  00 00 00 00", {{1, "80 00 00 00 00 00 00 00"}}));
}

TEST(AttitudeRecord, WriterZeroesTheReservedSlots) {
    // Over a buffer that held other bytes: every reserved slot is written.
    const auto bytes = written(7, sample(10.5, 1, 2, 3, 4, 5, 6));
    // The slots are taken from the layout's own list here, so this ties kReservedSlots and
    // slotOffset to what the writer does; the dumps above do not use either. The 0xAA filling is
    // what makes a skipped byte visible.
    for (const std::size_t slot : kReservedSlots) {
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(bytes[slotOffset(slot) + i], 0) << "slot " << slot;
        }
    }
}

TEST(AttitudeRecord, DecodesWhatItWritesAsTheEncodedRecord) {
    // Values that a careless conversion would change: a negative time, a negative zero, a
    // subnormal number, the largest double and 0.1, which has no exact binary form. The time gives
    // -4444 seconds and -200 000 microseconds, so negative integer fields make the round trip as
    // well.
    const NavSample s{-1.2345, -0.0, 1e-310, 99, std::numeric_limits<double>::max(), -7.5, 0.1};
    const AttitudeRecord record = encodeAttitudeRecord(-5, s);
    const AttitudeRecord back = decodeAttitudeRecord(written(-5, s).data());
    EXPECT_EQ(record.day, back.day);
    EXPECT_EQ(record.seconds, back.seconds);
    EXPECT_EQ(record.microseconds, back.microseconds);
    for (std::size_t i = 0; i < record.slots.size(); ++i) {
        // Bits are compared, not values, or a lost sign of zero would pass unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.slots[i]), std::bit_cast<std::uint64_t>(record.slots[i]))
            << "slot " << i + 1;
    }
}

// A time in hours and the two fields expected of it. The microseconds are the part beyond the
// whole seconds and carry the time's sign.
struct TimeCase {
    double time;
    std::int32_t seconds;
    std::int32_t microseconds;
};

TEST(AttitudeRecord, TimeFieldsFollowTheExactAndTwiceRoundedProducts) {
    // What a field holds when its value does not fit. It is also a genuine result in one case:
    // -596523.2355558 hours are a little beyond -2 147 483 648 seconds, which still fits once the
    // fraction is cut off.
    constexpr std::int32_t kOut = std::numeric_limits<std::int32_t>::min();
    // Both fields are cut towards zero: -0.0001 hours are -0.36 seconds, so 0 and -360 000. They
    // also leave their range separately. 600 000 hours are 2 160 000 000 seconds, too many for the
    // seconds field, while the microseconds are still 0; only at 1e300, where the product in
    // microseconds is beyond a double, do both become kOut.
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
    // The checks do not stop at a failure, so one run shows every case that is off, each with its
    // time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(recordSeconds(c.time), c.seconds);
        EXPECT_EQ(recordMicroseconds(c.time), c.microseconds);
    }
}

// The double nearest k / 3600 may lie below the true quotient. The seconds, cut from the exact
// product, are then k - 1, while the microseconds come from a rounded product that may have
// climbed back to the whole second. So 10.01 hours, second 36 036 of the day, give 36 035 seconds
// and 0 microseconds. Where the rounding does not reach the whole second, 999 999 microseconds
// remain.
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
            // Any fourth outcome is a failure with its own message, so the three counts below can
            // only add up to 86 399, the number of seconds tried.
            ADD_FAILURE() << "k " << k << " gives " << seconds << " s " << micro << " us";
        }
    }
    // The exact counts pin the behaviour down: a change in the rounding that moves even a few
    // seconds from one kind to another fails here, though each single result would still be one of
    // the three permitted.
    EXPECT_EQ(exact, 43394);
    EXPECT_EQ(zeroMicrosecondsEarly, 38554);
    EXPECT_EQ(almostASecondEarly, 4451);
}

// Times that take the general way (below 2^-14 or from 2^19 hours in
// magnitude, and the extremes), with their fields and the twice-rounded
// micro product as a 64-bit-significand type computes them, kept here so
// that every host checks them, whatever its long double: random
// significands in each binade, either sign, and significands whose product
// ties at its first rounding.
struct GeneralTimeCase {
    // The bits of a double, not its value: a decimal constant would depend on being read
    // correctly, and subnormal numbers and last-bit differences are easier to keep apart this way.
    std::uint64_t time;
    std::int32_t seconds;
    std::int32_t microseconds;
    // Again the bits of a double. An infinity (0x7ff0000000000000, or with the sign bit
    // 0xfff0000000000000) means that the product overflowed, and kOut is then expected in the
    // microseconds.
    std::uint64_t microProduct;
};

TEST(AttitudeRecord, GeneralTimesGiveTheirExactFieldsOnEveryHost) {
    // A row may have kOut for the seconds and an ordinary number for the microseconds, because
    // each field is judged by its own range.
    constexpr std::int32_t kOut = std::numeric_limits<std::int32_t>::min();
    static constexpr GeneralTimeCase kCases[] = {
        {0x00030a02ed52ea10u, 0, 0, 0x01e460f923dbb277u},
        {0x800cfb4f01f94890u, 0, 0, 0x8205c32156064421u},
        {0x0005d74e4cee78bfu, 0, 0, 0x01f3956750cebc9fu},
        {0x000fcd17d0f5ea3eu, 0, 0, 0x020a7d1d997ba1c6u},
        {0x80073aa09d4dd1d8u, 0, 0, 0x81f83cb63d211780u},
        {0x000359aaf819591au, 0, 0, 0x01e6771c70196fd1u},
        {0x000622eda3dd96b9u, 0, 0, 0x01f492f28f4244d9u},
        {0x800727c3960afd60u, 0, 0, 0x81f7fd77a8d690f3u},
        {0x000c23621507b948u, 0, 0, 0x020459282b22bb95u},
        {0x017323ada75ae3d4u, 0, 0, 0x03700adce97852dau},
        {0x817d598a896095a1u, 0, 0, 0x837899c706c05f8cu},
        {0x017c29520770dc00u, 0, 0, 0x03779ac856cb2a7bu},
        {0x1a7af7f429d22aa9u, 0, 0, 0x1c769ad3c3021e22u},
        {0x9a7cb0d89f8aa91cu, 0, 0, 0x9c780c61030c4c31u},
        {0x1a7c308844d19600u, 0, 0, 0x1c77a0d3d6de03d3u},
        {0x2d3aa15af4d49634u, 0, 0, 0x2f36523dbf42907au},
        {0xad3742fce55398bbu, 0, 0, 0xaf337f69c5d59397u},
        {0x2d3dc0321a3e4600u, 0, 0, 0x2f38efd24dd53916u},
        {0x39b68ff7c1999506u, 0, 0, 0x3bb2e95c3b5545cau},
        {0xb9b796d8c6ddd135u, 0, 0, 0xbbb3c5b3f15a7da8u},
        {0x39b46919d7db5a00u, 0, 0, 0x3bb11ba1079cde79u},
        {0x3c337920dabfa571u, 0, 0, 0x3e30527c7e52dc7bu},
        {0xbc3c86dcd4e2865fu, 0, 0, 0xbe37e930512912c8u},
        {0x3c3e48a265151c00u, 0, 0, 0x3e39622edc47b949u},
        {0x3d27f4ed3a749f66u, 0, 0, 0x3f24148f4bfe07aau},
        {0xbd26822aae1bdb7au, 0, 0, 0xbf22ddcad7709b01u},
        {0x3d22e6baf6b17a00u, 0, 0, 0x3f1faf8dc6c793deu},
        {0x3d77b2d715c052eeu, 0, 0, 0x3f73dd2aac420cb2u},
        {0xbd7fb53584834f98u, 0, 0, 0xbf7a93c41a9724d4u},
        {0x3d74f7c8f9feee00u, 0, 0, 0x3f719339b81f687eu},
        {0x3db510a01a6bff00u, 0, 0, 0x3fb1a80be0ac041bu},
        {0xbdbc542d5eb3c879u, 0, 0, 0xbfb7beb46924bb7cu},
        {0x3dba87770f251600u, 0, 0, 0x3fb63c8a4ecef863u},
        {0x3de454c87a3a447du, 0, 0, 0x3fe10a994b9b5303u},
        {0xbded2d718eafc77fu, 0, 0, 0xbfe874d0b6989f1cu},
        {0x3de898b7e3149200u, 0, 0, 0x3fe49dd92b406455u},
        {0x3df3c2fcb4042143u, 0, 1, 0x3ff09064de80b580u},
        {0xbdf99b6e723c6123u, 0, -1, 0xbff576b2fb7cd30eu},
        {0x3df54a605d55f600u, 0, 1, 0x3ff1d873e7012fcbu},
        {0x3e0954e03bac48fau, 0, 2, 0x40053b8f6903ef29u},
        {0xbe0f8cd247124706u, 0, -3, 0xc00a71e9da5ecc66u},
        {0x3e0e7c58ef711c00u, 0, 3, 0x40098d8746e304c0u},
        {0x3e12166b1521c972u, 0, 3, 0x400e5257f307f4abu},
        {0xbe10c4bc09951572u, 0, -3, 0xc00c1c41cc092d58u},
        {0x3e1e704ae50bd600u, 0, 6, 0x4019836c9669656bu},
        {0x3e2fdc77a6090d2fu, 0, 13, 0x402ab4ac06bc8e96u},
        {0xbe2b621796f08648u, 0, -11, 0xc026f3ca968fd90fu},
        {0x3e2097bdf98e4a00u, 0, 6, 0x401bd0d523d1e4dfu},
        {0x3e3e50ad3e407e5cu, 0, 25, 0x403968ec9133a48bu},
        {0xbe39475881256467u, 0, -21, 0xc0353038257c1d23u},
        {0x3e38f47057cca600u, 0, 20, 0x4034eaba427f7586u},
        {0x3e4b9bf8818bed5eu, 0, 46, 0x4047244dfbe88ec4u},
        {0xbe4d5c1bdf080030u, 0, -49, 0xc0489bedff739ca1u},
        {0x3e42eb0f2aa73c00u, 0, 31, 0x403fb6cf8be60305u},
        {0x3e52cfb1d95967bbu, 0, 63, 0x404f88eff7bcf494u},
        {0xbe51ecf9339d7420u, 0, -60, 0xc04e0cddc01bcf1bu},
        {0x3e5c1d0d9c724200u, 0, 94, 0x4057908012351101u},
        {0x3e6a35b851dd2e87u, 0, 175, 0x4065f805b7affb58u},
        {0xbe6958603f44b881u, 0, -169, 0xc0653e7e70c56f3au},
        {0x3e68e0252151e400u, 0, 166, 0x4064d9b7aec45ff6u},
        {0x3e74eec56363b061u, 0, 280, 0x40718bab8563db5bu},
        {0xbe71b89b50be9a92u, 0, -237, 0xc06db51461e464c6u},
        {0x3e7b760b51be0600u, 0, 368, 0x40770483d674097fu},
        {0x3e81ea1bcc4fec45u, 0, 480, 0x407e08104975e093u},
        {0xbe8ac530165fb8a5u, 0, -718, 0xc086704693a3aba6u},
        {0x3e83d9a90f3ccc00u, 0, 532, 0x4080a3660640e034u},
        {0x3e94670f37d7e295u, 0, 1094, 0x409119eaf8714826u},
        {0xbe99e6827ddee075u, 0, -1389, 0xc095b5a109d22f3fu},
        {0x3e95eec2cb3aee00u, 0, 1176, 0x4092623cfcb2bffcu},
        {0x3eaa907cdb2a3848u, 0, 2850, 0x40a6441a5b7720b2u},
        {0xbeab970e057a80b2u, 0, -2960, 0xc0a7202f2266886fu},
        {0x3eabc1af36f2b400u, 0, 2977, 0x40a743ea779faf09u},
        {0x3eb3ef4fdd457c89u, 0, 4277, 0x40b0b58bf3234ec2u},
        {0xbeb2444de3537dcfu, 0, -3919, 0xc0ae9f441106737cu},
        {0x3ebbc4c54a1bc200u, 0, 5958, 0x40b74680b34b2596u},
        {0x3ec159539150e04au, 0, 7445, 0x40bd155a875f2c0du},
        {0xbec1b37e37298eb7u, 0, -7596, 0xc0bdac81d5268b01u},
        {0x3ece954805ca0c00u, 0, 13124, 0x40c9a26d84d45cc2u},
        {0x3edd47ca330137bcu, 0, 25131, 0x40d88ae601bbd6f7u},
        {0xbed6822527dfa051u, 0, -19319, 0xc0d2ddc6360aa2f8u},
        {0x3ed651b274614a00u, 0, 19156, 0x40d2b52a63187a48u},
        {0x3ee6137daab38c39u, 0, 37896, 0x40e2810662579dacu},
        {0xbeebffe57caaa92au, 0, -48064, 0xc0e7780fb6ec4346u},
        {0x3ee3f8ba4ba4c600u, 0, 34283, 0x40e0bd70598c8597u},
        {0x3ef09e72d1fa7aa3u, 0, 57056, 0x40ebdc1339ef07bau},
        {0xbefbcb1a3e11b559u, 0, -95420, 0xc0f74bcf5e114187u},
        {0x3efbf897eb3e0c00u, 0, 96031, 0x40f771f0a923455du},
        {0x3f0ee70a7049d3c0u, 0, 212190, 0x4109e6f530dee156u},
        {0xbf01d803f4f7c23au, 0, -122523, 0xc0fde9bb8ede9f1fu},
        {0x3f0cc96f88bf2200u, 0, 197663, 0x410820fd5866bfc7u},
        {0x4120c24d397f55fbu, 1976971004, 278634, 0x431c182db9c3dda8u},
        {0xc12e7ccd603f9b8au, kOut, -747034, 0xc3298de8e0570234u},
        {0x412986e3fb5bbe00u, kOut, 363524, 0x4325657b63721389u},
        {0x413a3e7ba7dbebb9u, kOut, 518110, 0x4335ff5e0f5a71deu},
        {0xc13b4c7a407f0159u, kOut, -976608, 0xc336e1ac991b8560u},
        {0x4139344402ac8e00u, kOut, 603712, 0x4335203a02c55980u},
        {0x41460ad475a3aa02u, kOut, 605674, 0x434279c3f1467875u},
        {0xc14eeb333d108d01u, kOut, -443324, 0xc349ea71b224b97eu},
        {0x414e80a90838fc00u, kOut, 260490, 0x43499124b85ba4a5u},
        {0x41751b0ff7e16fd4u, kOut, 137840, 0x4371b0cb68b804bbu},
        {0xc17b2f145135ed96u, kOut, -397712, 0xc376c9086eb6ba99u},
        {0x4179715bfb068200u, kOut, 719760, 0x4375536f48478239u},
        {0x41d7f896f5812b50u, kOut, 766400, 0x43d417a14b29a8a7u},
        {0xc1d09bd49936fff0u, kOut, -736448, 0xc3cbd7afadf84d5eu},
        {0x41d1f0b454f60600u, kOut, 818304, 0x43ce131ee98bf16eu},
        {0x41edfb738b5ef20bu, kOut, 366528, 0x43e9217d2ef06b23u},
        {0xc1e06c8e63a03a11u, kOut, -517056, 0xc3db886fc52cbabcu},
        {0x41e333941b5de200u, kOut, 816576, 0x43e01830b9f7135du},
        {0x41f90d2bc5c88611u, kOut, 833216, 0x43f4ff7533e83cecu},
        {0xc1f7673eab821f88u, kOut, -712384, 0xc3f39dcdaa7f67f3u},
        {0x41f8a1fb2667de00u, kOut, 117120, 0x43f4a59cbd16c5d3u},
        {0x4278ef7f1a72157au, kOut, 805440, 0x4474e695bf84fa67u},
        {0xc277e4b1756a5964u, kOut, -834560, 0xc47406f3f88f0203u},
        {0x427e02feab49d600u, kOut, 807104, 0x447927cfd5573a05u},
        {0x433bcb9f24df5a12u, kOut, 909568, 0x45374c3ec3a6d52bu},
        {0xc33c533923c00f75u, kOut, -520832, 0xc537bde7b302af1cu},
        {0x4333074e8db8b400u, kOut, 227968, 0x452fe62a1a8434a3u},
        {0x4349e5d906843e99u, kOut, 536128, 0x4545b512fe505271u},
        {0xc34faa7d73914478u, kOut, -549760, 0xc54a8ac80ddd29b0u},
        {0x434fb678cebd7c00u, kOut, 535296, 0x454a94d3151680e8u},
        {0x43e505745b98ffa5u, kOut, 358720, 0x45e19eaedde1093du},
        {0xc3ed69da29dc587bu, kOut, -454976, 0xc5e8a772ff13fe4fu},
        {0x43e6c8d829303e00u, kOut, 710784, 0x45e319089f3874ebu},
        {0x43f4f26d804cabd2u, kOut, 667968, 0x45f18ebc296ee9d9u},
        {0xc3f562a89f1c01f9u, kOut, -415744, 0xc5f1ecce4f08cca9u},
        {0x43f563e2174bec00u, kOut, 505408, 0x45f1edd50e49aecdu},
        {0x44f71078fe2c018au, kOut, 718272, 0x46f3551260803f62u},
        {0xc4f92d7a8746a36bu, kOut, -880256, 0xc6f51a89ab9338d5u},
        {0x44f4a1b669711a00u, kOut, 229504, 0x46f14b148f7bf33au},
        {0x4633aeb75568b22du, kOut, 35648, 0x48307f67309902c7u},
        {0xc633e08d7c4ee99bu, kOut, -487744, 0xc830a92cf302fc3au},
        {0x463004793bb8b400u, kOut, 827008, 0x482ad9f458ceb793u},
        {0x52b38261d5406ca1u, kOut, 984384, 0x54b05a3e25f7fb6au},
        {0xd2b6e68ed8bdd52fu, kOut, -649024, 0xd4b331f078e8a810u},
        {0x52b237bb262bd400u, kOut, 126976, 0x54ae8a303c26e5aeu},
        {0x65728e7c882b0360u, kOut, 267072, 0x676f1b9f9d3bd981u},
        {0xe5778814a149960cu, kOut, -744256, 0xe773b95375d95802u},
        {0x657075a12bc43200u, kOut, 783168, 0x676b97a5a2fac6fdu},
        {0x7dd1fd26296e90cbu, kOut, 815488, 0x7fce27fb93715423u},
        {0xfdde299812d772a0u, kOut, -458176, 0xffd9482a54b8579bu},
        {0x7dd040b22214ec00u, kOut, 738752, 0x7fcb3ee8f0725a42u},
        {0x7de0cdcc0964f392u, kOut, 146368, 0x7fdc2b72ffb4fd31u},
        {0xfde1b1f4b3fc3035u, kOut, -608640, 0xffdda9ee27f1dad3u},
        {0x7de2c50b3e90c600u, kOut, 955840, 0x7fdf771523fa4d75u},
        {0x7dfb7ba3c9c29f87u, kOut, kOut, 0x7ff0000000000000u},
        {0xfdf918ca5d70f7b9u, kOut, kOut, 0xfff0000000000000u},
        {0x7dfc0afb9cda6400u, kOut, kOut, 0x7ff0000000000000u},
        {0x7e0fe6c98b8ef312u, kOut, kOut, 0x7ff0000000000000u},
        {0xfe0bb9ae980e6134u, kOut, kOut, 0xfff0000000000000u},
        {0x7e0a9dc913e18c00u, kOut, kOut, 0x7ff0000000000000u},
        {0x7e74b4c8350200c5u, kOut, kOut, 0x7ff0000000000000u},
        {0xfe7f9979a7dd4f1du, kOut, kOut, 0xfff0000000000000u},
        {0x7e7607d8a99cdc00u, kOut, kOut, 0x7ff0000000000000u},
        {0x7fe3812d985cfc19u, kOut, kOut, 0x7ff0000000000000u},
        {0xffe3592bb2d544b9u, kOut, kOut, 0xfff0000000000000u},
        {0x7fea0f47f0328a00u, kOut, kOut, 0x7ff0000000000000u},
        {0x7fefffffffffffffu, kOut, kOut, 0x7ff0000000000000u},
        {0xffefffffffffffffu, kOut, kOut, 0xfff0000000000000u},
        {0x0010000000000000u, 0, 0, 0x020ad27480000000u},
        {0x8010000000000000u, 0, 0, 0x820ad27480000000u},
        {0x0000000000000001u, 0, 0, 0x00000000d693a400u},
        {0x8000000000000001u, 0, 0, 0x80000000d693a400u},
        {0x4120000000000000u, 1887436800, 0, 0x431ad27480000000u},
        {0xc120000000000000u, -1887436800, 0, 0xc31ad27480000000u},
        {0x41223456789abcdfu, 2147483647, 0, 0x431e848000000000u},
        {0xc1223456789abcdfu, -2147483647, 0, 0xc31e848000000000u},
        {0x41223456789abcdfu, 2147483647, 0, 0x431e848000000000u},
        {0xc1223456789abcdfu, -2147483647, 0, 0xc31e848000000000u},
        {0x7df3133403b9ea64u, kOut, 217856, 0x7feffa1b7491c029u},
        {0xfdf3133403b9ea64u, kOut, -217856, 0xffeffa1b7491c029u},
        {0x7df316a0d695223fu, kOut, 536448, 0x7fefffd95875d776u},
        {0xfdf316a0d695223fu, kOut, -536448, 0xffefffd95875d776u},
        {0x7df31cfd3999f7b0u, kOut, kOut, 0x7ff0000000000000u},
        {0xfdf31cfd3999f7b0u, kOut, kOut, 0xfff0000000000000u},
        {0x3f0fffffffffffffu, 0, 219726, 0x410ad2747fffffffu},
        {0xbf0fffffffffffffu, 0, -219726, 0xc10ad2747fffffffu},
        {0x3df316b7e5807ca5u, 0, 1, 0x3ff0000000000000u},
        {0xbdf316b7e5807ca5u, 0, -1, 0xbff0000000000000u},
        {0x3df316b7e5807ca6u, 0, 1, 0x3ff0000000000001u},
        {0xbdf316b7e5807ca6u, 0, -1, 0xbff0000000000001u},
        {0x3e112e0be826d695u, 0, 3, 0x400ccccccccccccdu},
        {0xbe112e0be826d695u, 0, -3, 0xc00ccccccccccccdu},
        {0x3eb0c6f7a0b5ed8du, 0, 3600, 0x40ac200000000000u},
        {0xbeb0c6f7a0b5ed8du, 0, -3600, 0xc0ac200000000000u},
        {0x419d6f34547df3b6u, kOut, 800000, 0x4398abef74eb542eu},
        {0xc19d6f34547df3b6u, kOut, -800000, 0xc398abef74eb542eu},
    };
    for (const GeneralTimeCase& c : kCases) {
        const double t = std::bit_cast<double>(c.time);
        // Hexadecimal floating point shows the double exactly, so a failing time can be copied
        // from the message and tried again.
        SCOPED_TRACE(::testing::Message() << std::hexfloat << t);
        EXPECT_EQ(recordSeconds(t), c.seconds);
        EXPECT_EQ(recordMicroseconds(t), c.microseconds);
        // The intermediate product is checked besides the fields made from it, since a wrong last
        // bit in it need not change the microseconds of this particular time.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(roundedMicroProduct(t)), c.microProduct);
    }
}

// Where long double is the 64-bit-significand type, it computes the time
// fields directly; the portable integer arithmetic must agree with it bit for
// bit.
constexpr bool kExtendedLongDouble = std::numeric_limits<long double>::digits == 64;

std::int32_t extendedSeconds(double t) {
    // 3600 is 225 times 16, and 225 has eight bits. With the 53 of a double the product needs at
    // most 61, which a 64-bit significand holds without rounding.
    const long double product = t * 3600.0L; // exact
    // The limits are those of the value after its fraction is cut off: 2147483647.998 and
    // -2147483648.00088 still fit, 2147483648 and -2147483649 do not. The test has to come before
    // the cast, because converting a value out of range is undefined in C++.
    if (product >= 2147483648.0L || product <= -2147483649.0L) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(product);
}

double extendedMicroProduct(double t) {
    // Two roundings happen here. 3 600 000 000 is 3 515 625 times 1024, so its odd part has 22
    // bits and the product can need 75: the multiplication rounds to 64 bits, the cast then to 53.
    // Doing it in one step can end on another double, as the 4.0000045375 hours above show with 16
    // 335 instead of 16 334.
    return static_cast<double>(t * 3600000000.0L);
}

std::int32_t extendedMicroseconds(double t) {
    const double product = extendedMicroProduct(t);
    // An overflowed product has no remainder: fmod of an infinity is NaN, and casting that to an
    // integer is undefined.
    if (!std::isfinite(product)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // fmod is exact and keeps the sign of the product, and its result is below 1 000 000 in
    // magnitude, so the cast fits however large the product was. -4 444 200 000 gives -200 000.
    return static_cast<std::int32_t>(std::fmod(product, 1000000.0));
}

// The assertions leave only this function, not the test that called it, so later times are still
// compared. The product is checked before the microseconds made from it, which tells a fault in
// the rounding from one in taking the remainder.
void expectAgreesWithExtended(double t) {
    ASSERT_EQ(recordSeconds(t), extendedSeconds(t)) << std::hexfloat << t;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(roundedMicroProduct(t)),
              std::bit_cast<std::uint64_t>(extendedMicroProduct(t)))
        << std::hexfloat << t;
    ASSERT_EQ(recordMicroseconds(t), extendedMicroseconds(t)) << std::hexfloat << t;
}

TEST(AttitudeRecord, PortableProductsMatchExtendedPrecisionOnRandomDoubles) {
    // Without the wider type there is nothing to compare with. On such a host the table of general
    // times still checks the products.
    if (!kExtendedLongDouble) {
        GTEST_SKIP() << "long double has no 64-bit significand on this host";
    }
    // The generator's numbers are fixed by the seed and the standard, but how the distributions
    // turn them into times is left to the library, so the times may differ between hosts.
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> hours(-48.0, 48.0);
    std::uniform_int_distribution<int> binade(-18, 21); // around the times computed the short way
    for (int i = 0; i < 2'000'000; ++i) {
        // Every finite bit pattern: all magnitudes, both signs, subnormals.
        const double t = std::bit_cast<double>(random());
        // An exponent of all ones, one pattern in 2048, is an infinity or a NaN. Such a round is
        // skipped whole, with its two other times, and nothing is claimed about what these values
        // give.
        if (!std::isfinite(t)) {
            continue;
        }
        expectAgreesWithExtended(t);
        expectAgreesWithExtended(hours(random)); // times of two days either side of zero
        // Scaling by 2^-18 to 2^21 spreads the times over many magnitudes, up to about 100 million
        // hours, so that both limits of the short way, 2^-14 and 2^19 hours, are crossed often.
        expectAgreesWithExtended(std::ldexp(hours(random), binade(random)));
    }
    // The edges that random times are unlikely to meet. 4.99e298 hours still give a finite product
    // and 5e298 an infinite one; 596523.2355555555 lies within a millionth of a second of 2^31
    // seconds; the powers of two and their lower neighbours stand on either side of the change
    // between the short and the general way.
    for (double t : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(), 596523.2355555555, 4.99e298, 5e298, 0x1p-14,
                     std::nextafter(0x1p-14, 0.0), 0x1p19, std::nextafter(0x1p19, 0.0)}) {
        expectAgreesWithExtended(t);
        expectAgreesWithExtended(-t);
    }
}

// The short way to the microseconds takes the whole part of the exact
// product, moved by half the double's spacing, and leaves only the times
// within a hair of a whole microsecond to the two roundings one after the
// other. Held here to the general way, which does the two roundings on every
// time: every 50 Hz time of a day, both as the double nearest it and as its
// nine decimals read back (as a unit writes it), and the doubles on either
// side of whole microseconds, of both signs.
bool shortMicrosecondsAsGeneral(double t) {
    // Returns whether they agree instead of asserting, so that the loops below can stop at the
    // first difference and not print one message for each of millions of times.
    if (recordMicroseconds(t) == record_detail::microsecondsInGeneral(t)) {
        return true;
    }
    ADD_FAILURE() << std::hexfloat << t << " gives " << recordMicroseconds(t) << ", the general way "
                  << record_detail::microsecondsInGeneral(t);
    return false;
}

TEST(AttitudeRecord, ShortMicrosecondsAgreeWithTheGeneralWayOnEvery50HzTimeOfADay) {
    // 4 320 000 samples in a day. Sample k lies k / 50 seconds after midnight, which is k / 180
    // 000 hours.
    for (std::int64_t k = 0; k < std::int64_t{24} * 3600 * 50; ++k) {
        const double nearest = static_cast<double>(k) / 180000.0;
        // The same time in whole billionths of an hour, rounded to the nearest by adding half the
        // divisor: k = 1 gives 1 000 090 000 / 180 000, cut to 5556, where 5555.56 is the true
        // value. The largest dividend is about 4.32e15, well within 64 bits.
        const auto nanohours = (k * 1'000'000'000 + 90'000) / 180'000;
        // At most 24e9 is divided by 1e9, and a double holds both without error. The division thus
        // gives the double nearest the nine-decimal number, the same that a correct reading of its
        // text would give.
        const double written = static_cast<double>(nanohours) / 1e9; // both exact: one rounding
        if (!shortMicrosecondsAsGeneral(nearest) || !shortMicrosecondsAsGeneral(written)) {
            return;
        }
    }
}

TEST(AttitudeRecord, ShortMicrosecondsAgreeWithTheGeneralWayBesideWholeMicroseconds) {
    // Whole microseconds across the usual times' binades, and the 64 doubles
    // either side of each: the products that lie just below, on and just
    // above a whole number, where the first rounding can decide.
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<int> binade(-14, 18);
    for (int i = 0; i < 20'000; ++i) {
        // A significand from 1 up to 2, scaled by 2^-14 to 2^18, so the magnitudes run from 2^-14
        // up to 2^19 hours and each binade gets about as many times as any other. A uniform choice
        // of hours would hardly touch the small ones.
        const double hours = std::ldexp(1.0 + std::generate_canonical<double, 53>(random), binade(random));
        const double whole = std::floor(hours * 3.6e9);
        // The double nearest the time of a whole microsecond. Its exact product is seldom whole
        // itself but lies very close, on one side or the other. The smallest whole is above 219
        // 000, so the steps towards zero below stay well clear of it.
        double t = whole / 3.6e9;
        for (int step = 0; step < 64; ++step) {
            t = std::nextafter(t, 0.0);
        }
        // From 64 doubles below, 129 are visited: the 64 below, the middle one and the 64 above.
        for (int step = 0; step < 129; ++step) {
            // The negative is checked along with each time, since cutting towards zero means that
            // an adjustment made to the product has to follow its sign.
            if (!shortMicrosecondsAsGeneral(t) || !shortMicrosecondsAsGeneral(-t)) {
                return;
            }
            t = std::nextafter(t, 1e300);
        }
    }
}

TEST(AttitudeRecord, PortableProductsMatchExtendedPrecisionOnEveryWholeSecond) {
    if (!kExtendedLongDouble) {
        GTEST_SKIP() << "long double has no 64-bit significand on this host";
    }
    // Every whole second of two days either side of zero, and the doubles
    // next to it, where the two roundings matter most.
    for (int k = -48 * 3600; k <= 48 * 3600; ++k) {
        // The division rounds correctly, so this is the double nearest the whole second, and its
        // two neighbours then lie on either side of it. The targets -100 and 100 are outside the
        // 48 hours, so the steps go down and up for negative times too. At k = 0 they give the
        // smallest subnormal numbers of both signs.
        const double t = k / 3600.0;
        expectAgreesWithExtended(t);
        expectAgreesWithExtended(std::nextafter(t, -100.0));
        expectAgreesWithExtended(std::nextafter(t, 100.0));
    }
}

} // namespace
