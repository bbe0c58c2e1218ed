/*
 * Checks the text made from attitude records: dates, clock times, warnings about reserved slots,
 * file names, and whole dump lines as CSV, JSON and table. The line tests encode a record, let the
 * two helpers below write the header and the line into strings, and compare the result with the
 * expected text byte for byte. One layout must serve both the buffer's capacity and the writing,
 * since it settles which columns there are. The reserved-slot test is the one that carries state
 * from call to call, so its calls must stay in record order.
 */
#include "core/attitude_record.hpp"
#include "records/record_dump.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The string is first made as large as the layout's line capacity, then cut to the end pointer the
// writer returns, so a wrong end shows up as missing text or trailing NUL bytes.
std::string header(const DumpLayout& layout) {
    std::string text(dumpLineCapacity(layout), '\0');
    text.resize(static_cast<std::size_t>(writeDumpHeader(text.data(), text.size(), layout) - text.data()));
    return text;
}

// The record's own time is worked out here with recordTime and handed over beside the mended one;
// a test that leaves mended out gets zero seconds.
std::string line(const DumpLayout& layout, std::string_view fileField, std::uint64_t index,
                 const AttitudeRecord& record, LineSeconds mended = {}) {
    std::string text(dumpLineCapacity(layout), '\0');
    text.resize(static_cast<std::size_t>(writeDumpLine(text.data(), text.size(), layout, fileField, index,
                                                       record, mended, recordTime(record)) -
                                         text.data()));
    return text;
}

// A date and a time from the start of its day: across midnight, a month's
// and a year's end, a leap day, and before the day's start.
TEST(RecordDump, DateAndTime) {
    // The times are microseconds and may lie outside the day: 86401000000 is one day and one
    // second, so 2026-12-31 becomes 2027-01-01T00:00:01.
    const struct {
        const char* date;
        std::int64_t time;
        const char* text;
    } cases[] = {
        {"2026-12-31", 36009000000, "2026-12-31T10:00:09.000000"},
        {"2026-12-31", 86401000000, "2027-01-01T00:00:01.000000"},
        {"2024-02-28", 86400000000 + 5, "2024-02-29T00:00:00.000005"},
        {"2023-02-28", 86400000000, "2023-03-01T00:00:00.000000"},
        {"1970-01-01", -1, "1969-12-31T23:59:59.999999"},
        {"2026-06-30", 3 * 86400000000 + 3600000000, "2026-07-03T01:00:00.000000"},
    };
    for (const auto& c : cases) {
        std::int64_t days = 0;
        ASSERT_TRUE(parseDate(c.date, days)) << c.date;
        EXPECT_EQ(dumpDateTime(days, c.time), c.text);
    }
    // Days count from 1970-01-01 as day 0. Starting at -1 shows that parseDate really stores its
    // result.
    std::int64_t days = -1;
    EXPECT_TRUE(parseDate("1970-01-02", days));
    EXPECT_EQ(days, 1);
    // Besides impossible months and days, the form must be exact: two-digit months, hyphens, no
    // year 0000 and nothing after the day.
    for (const char* wrong : {"2026-13-01", "2026-04-31", "2026-4-1", "2026/01/01", "20260101", "0000-01-01",
                              "2026-01-01T", "abcd-ef-gh"}) {
        EXPECT_FALSE(parseDate(wrong, days)) << wrong;
    }
}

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
    // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits
    // in the last case. There both parts are -2147483648, together -2147485795.483648 seconds, or
    // 596523 hours, 49 minutes and 55.483648 seconds below zero.
    for (const auto& c : cases) {
        EXPECT_EQ(clockText(std::int64_t{c.seconds} * 1000000 + c.microseconds), c.text);
    }
}

TEST(RecordDump, HelpNamesTheCarriedSlotsOfTheLayout) {
    EXPECT_EQ(carriedSlotsPhrase(), "1, 2, 5, 9 and 10");
}

TEST(RecordDump, FindsValuesInTheReservedSlots) {
    // Slots are numbered from 1 in messages and from 0 in the array. Since -0.0 == 0.0 holds, a
    // plain comparison with zero would miss slot 20.
    AttitudeRecord record = encodeAttitudeRecord(1, {10.5, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(nonZeroReservedSlots(record).empty());
    record.slots[2] = 7.0;   // slot 3
    record.slots[19] = -0.0; // slot 20: a negative zero is not the format's zero
    EXPECT_EQ(nonZeroReservedSlots(record), (std::vector<std::size_t>{3, 20}));
}

// A few slots are named one by one; beyond them the file gets one verdict.
TEST(RecordDump, ReservedSlotsReportedAFewTimesThenSummedUp) {
    const AttitudeRecord sound = encodeAttitudeRecord(1, {10.5, 1, 2, 3, 4, 5, 6});
    AttitudeRecord twoSlots = sound;
    twoSlots.slots[2] = 7.0;   // slot 3
    twoSlots.slots[19] = -0.0; // slot 20
    // The check remembers what it has listed: two findings from record 1, two from record 2 and
    // one from record 3 use up the five. Later findings are no longer listed, but their records
    // still count, which gives records 1 to 4 as the 4 of 6.
    ReservedSlotCheck check;
    EXPECT_TRUE(checkReservedSlots(check, 0, sound).empty());
    EXPECT_EQ(checkReservedSlots(check, 1, twoSlots),
              (std::vector<std::string>{"record 1: slot 3 is not zero", "record 1: slot 20 is not zero"}));
    EXPECT_EQ(reservedSlotMessage(check, 2), ""); // each one was reported
    EXPECT_EQ(checkReservedSlots(check, 2, twoSlots).size(), 2u);
    EXPECT_EQ(checkReservedSlots(check, 3, twoSlots),
              (std::vector<std::string>{"record 3: slot 3 is not zero"})); // the fifth
    EXPECT_TRUE(checkReservedSlots(check, 4, twoSlots).empty());
    EXPECT_TRUE(checkReservedSlots(check, 5, sound).empty());
    EXPECT_EQ(reservedSlotMessage(check, 6),
              "not attitude records (4 of 6 records have non-zero reserved slots)");

    // A single record can use up the whole list by itself, and the verdict then takes the
    // singular.
    ReservedSlotCheck one;
    AttitudeRecord full = sound;
    full.slots.fill(1.0);
    EXPECT_EQ(checkReservedSlots(one, 0, full).size(), kListedFindings);
    EXPECT_EQ(reservedSlotMessage(one, 1),
              "not attitude records (1 of 1 record has non-zero reserved slots)");
}

TEST(RecordDump, LinesInEachFormat) {
    // 12.3456789 hours are 44444.44404 seconds, hence 44444 and 444040. The values do not go into
    // the slots in their own order: -0.1, the last, lands in slot 5, and 99 appears in none of the
    // printed slots.
    const AttitudeRecord record = encodeAttitudeRecord(123, {12.3456789, 0.25, -1.5, 99, 3.75, 1e-310, -0.1});
    // Day 123 in seconds plus the time of day: 10627200 + 44444 = 10671644.
    const LineSeconds mended{123 * 86400 + 44444, 444040};
    const DumpLayout csv{DumpFormat::Csv};
    EXPECT_EQ(header(csv) + line(csv, "", 7, record, mended),
              "record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10,mended_time\n"
              "7,123,44444,444040,12:20:44.444040,0.25,-1.5,-0.1,3.75,1e-310,10671644.444040\n");
    // Times before day 0 count down from it.
    const struct {
        // The microseconds count forward from the whole second even below zero: {-2, 250000} is -2
        // + 0.25 = -1.75, so the two parts cannot simply be printed side by side.
        LineSeconds time;
        std::string_view text;
    } negative[] = {{{-1, 500000}, "-0.500000"}, {{-2, 250000}, "-1.750000"}, {{-3, 0}, "-3.000000"}};
    for (const auto& c : negative) {
        // The mended time is the last CSV column, so what follows the last comma is that value and
        // the newline.
        const std::string text = line(csv, "", 0, record, c.time);
        EXPECT_EQ(text.substr(text.rfind(',') + 1), std::string(c.text) + "\n");
    }

    // With two files the layout gains a file member. JSON has no header line, so the expected text
    // begins with the record's object.
    const std::string_view files[] = {"a \"b\".bin", "c"};
    const DumpLayout json = dumpLayout(DumpFormat::Json, files);
    EXPECT_EQ(header(json) + line(json, dumpFileField(DumpFormat::Json, files[0]), 7, record, mended),
              "{\"file\":\"a \\\"b\\\".bin\",\"record\":7,\"day\":123,\"seconds\":44444,"
              "\"microseconds\":444040,\"time\":\"12:20:44.444040\",\"slot1\":0.25,\"slot2\":-1.5,"
              "\"slot5\":-0.1,\"slot9\":3.75,\"slot10\":1e-310,\"mended_time\":10671644.444040}\n");

    // The table leaves out the mended time, although it is passed in here too.
    const DumpLayout table{DumpFormat::Table};
    EXPECT_EQ(header(table) + line(table, "", 7, record, mended),
              "  record      day  seconds microseconds            time          slot1          slot2"
              "          slot5          slot9         slot10\n"
              "       7      123    44444       444040 12:20:44.444040           0.25           -1.5"
              "           -0.1           3.75         1e-310\n");
}

TEST(RecordDump, FileNamesAsEachFormatShowsThem) {
    const struct {
        DumpFormat format;
        std::string_view name;
        std::string_view field;
    } cases[] = {
        {DumpFormat::Table, "plain, \"as\" is\\.bin", "plain, \"as\" is\\.bin"},
        {DumpFormat::Table, "a\nb\x1b[31m\x7f\x80\xff", "a\\x0ab\\x1b[31m\\x7f\\x80\\xff"},
        {DumpFormat::Table, "\xc3\x85lesund\x1f\xe2\x80\xae", "\xc3\x85lesund\\x1f\\xe2\\x80\\xae"},
        {DumpFormat::Csv, "plain.bin", "plain.bin"},
        {DumpFormat::Csv, "a,b", "\"a,b\""},
        {DumpFormat::Csv, "say \"x\"", "\"say \"\"x\"\"\""},
        {DumpFormat::Csv, "two\r\nlines", "\"two\r\nlines\""},
        {DumpFormat::Csv, "a\rb", "\"a\rb\""},
        {DumpFormat::Csv, "a\nb", "\"a\nb\""},
        {DumpFormat::Csv, "a\x1f\xc3\x85", "a\x1f\xc3\x85"},
        {DumpFormat::Json, "a\"b\\c\x01\x7f", "\"a\\\"b\\\\c\\u0001\x7f\""},
        {DumpFormat::Json, "a\x1f ", "\"a\\u001f \""},
        {DumpFormat::Json, "\xc3\x85l\xff\xc3", "\"\xc3\x85l\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dumpFileField(c.format, c.name), c.field) << c.name;
    }
}

TEST(RecordDump, ValuesThatAreNotNumbers) {
    // The zeros expected below rely on a default-constructed record being all zero.
    AttitudeRecord record;
    record.slots[0] = std::numeric_limits<double>::quiet_NaN();
    record.slots[1] = -std::numeric_limits<double>::infinity();
    // JSON has no number form for NaN or infinity, so there they become strings, while CSV shows
    // them bare.
    EXPECT_EQ(line({DumpFormat::Csv}, "", 0, record), "0,0,0,0,00:00:00.000000,nan,-inf,0,0,0,0.000000\n");
    EXPECT_NE(line({DumpFormat::Json}, "", 0, record).find("\"slot1\":\"nan\",\"slot2\":\"-inf\""),
              std::string::npos);
}

} // namespace
