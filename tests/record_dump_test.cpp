#include "attitude_record.hpp"
#include "record_dump.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <random>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(RecordDump, TimeOfDayAsItIs) {
    const struct {
        std::int32_t seconds;
        std::int32_t microseconds;
        const char* text;
    } cases[] = {
        {37800, 0, "10:30:00.000000"},
        {44444, 444040, "12:20:44.444040"},
        {86399, 999999, "23:59:59.999999"},
        {91800, 0, "25:30:00.000000"},        // beyond a day: not wrapped
        {-4444, -200000, "-01:14:04.200000"}, // negative times
        {0, -360000, "-00:00:00.360000"},
        {0, 0, "00:00:00.000000"},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
         "-596523:49:55.483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dumpTimeOfDay(c.seconds, c.microseconds), c.text);
    }
}

// The fast shortest form must be exactly what std::to_chars writes.
void expectShortestLikeToChars(double value) {
    std::array<char, 64> text{};
    char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    ASSERT_EQ(shortestDouble(value), std::string(text.data(), end)) << std::hexfloat << value;
}

TEST(RecordDump, ShortestDoublesAsToCharsWritesThem) {
    for (const double v : {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.1,
                           0.0001,
                           0.00001,
                           0.000099999,
                           1e-5,
                           1e-6,
                           100.0,
                           1e15,
                           999999999999999.0,
                           123456789012345.0,
                           1234567890123456.0,
                           0.3,
                           2.0 / 3.0,
                           1e14,
                           1200000.0,
                           12000000.0,
                           52.123456834,
                           -0.5682,
                           271.2424,
                           1234.57,
                           9.5367431640625e-07,
                           5e-324,
                           1.7976931348623157e308,
                           0.1 + 0.2,
                           1e21,
                           1e22,
                           1e23}) {
        expectShortestLikeToChars(v);
        expectShortestLikeToChars(-v);
    }
    std::mt19937_64 random(23);
    for (int i = 0; i < 1'000'000; ++i) {
        // Decimals of 1 to 17 digits at every scale that records hold, and
        // doubles of every bit pattern.
        const int digits = 1 + static_cast<int>(random() % 17);
        std::uint64_t m = random() % 100000000000000000u;
        for (int d = digits; d < 17; ++d) {
            m /= 10;
        }
        const int exponent = static_cast<int>(random() % 30) - 12 - digits;
        expectShortestLikeToChars(static_cast<double>(m) * std::pow(10.0, exponent));
        expectShortestLikeToChars(std::stod(std::to_string(m) + "e" + std::to_string(exponent)));
        const double any = std::bit_cast<double>(random());
        if (std::isfinite(any)) {
            expectShortestLikeToChars(any);
        }
    }
}

TEST(RecordDump, FindsValuesInTheZeroSlots) {
    AttitudeRecord record = encodeAttitudeRecord(1, {10.5, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(nonZeroReservedSlots(record).empty());
    record.slots[2] = 7.0;   // slot 3
    record.slots[19] = -0.0; // slot 20: a negative zero is not the format's zero
    EXPECT_EQ(nonZeroReservedSlots(record), (std::vector<int>{3, 20}));
}

TEST(RecordDump, LinesInEachFormat) {
    const AttitudeRecord record = encodeAttitudeRecord(123, {12.3456789, 0.25, -1.5, 99, 3.75, 1e-310, -0.1});
    std::string csv;
    appendDumpHeader(csv, DumpFormat::Csv, false);
    appendDumpLine(csv, DumpFormat::Csv, "", 7, record);
    EXPECT_EQ(csv, "record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10\n"
                   "7,123,44444,444040,12:20:44.444040,0.25,-1.5,-0.1,3.75,1e-310\n");

    std::string json;
    appendDumpHeader(json, DumpFormat::Json, true);
    appendDumpLine(json, DumpFormat::Json, "a \"b\".bin", 7, record);
    EXPECT_EQ(json, "{\"file\":\"a \\\"b\\\".bin\",\"record\":7,\"day\":123,\"seconds\":44444,"
                    "\"microseconds\":444040,\"time\":\"12:20:44.444040\",\"slot1\":0.25,\"slot2\":-1.5,"
                    "\"slot5\":-0.1,\"slot9\":3.75,\"slot10\":1e-310}\n");

    std::string table;
    appendDumpHeader(table, DumpFormat::Table, false);
    appendDumpLine(table, DumpFormat::Table, "", 7, record);
    EXPECT_EQ(table, "  record      day  seconds microseconds            time          slot1          slot2"
                     "          slot5          slot9         slot10\n"
                     "       7      123    44444       444040 12:20:44.444040           0.25           -1.5"
                     "           -0.1           3.75         1e-310\n");
}

TEST(RecordDump, ValuesThatAreNotNumbers) {
    AttitudeRecord record;
    record.slots[0] = std::numeric_limits<double>::quiet_NaN();
    record.slots[1] = -std::numeric_limits<double>::infinity();
    std::string csv;
    appendDumpLine(csv, DumpFormat::Csv, "", 0, record);
    EXPECT_EQ(csv, "0,0,0,0,00:00:00.000000,nan,-inf,0,0,0\n");
    std::string json;
    appendDumpLine(json, DumpFormat::Json, "", 0, record);
    EXPECT_NE(json.find("\"slot1\":\"nan\",\"slot2\":\"-inf\""), std::string::npos);
}

} // namespace
