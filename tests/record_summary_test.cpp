#include "core/attitude_record.hpp"
#include "programs/record_summary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kTen = 36000 * kSecond; // 10:00:00

// A record at this time, its fields as the converter writes them.
AttitudeRecord at(std::int64_t time, std::int32_t day = 7) {
    AttitudeRecord record;
    record.day = day;
    record.seconds = static_cast<std::int32_t>(time / kSecond);
    record.microseconds = static_cast<std::int32_t>(time % kSecond);
    return record;
}

// A record at a whole second whose time fields read one second early, as
// the rounding of a time just below the second makes them.
AttitudeRecord readEarly(std::int64_t time) {
    EXPECT_EQ(time % kSecond, 0);
    AttitudeRecord record = at(time);
    --record.seconds;
    return record;
}

std::unique_ptr<RecordSummary> summarize(const std::vector<AttitudeRecord>& records) {
    auto summary = std::make_unique<RecordSummary>();
    for (const AttitudeRecord& record : records) {
        addToSummary(*summary, record);
    }
    closeSummary(*summary, 0, 0);
    return summary;
}

// A 5 Hz recording with two gaps, a step of exactly 1.5 intervals that is
// none, two steps backwards, a repeated time and three records read one
// second early, the last of them the file's last record; and a record at a
// whole second after a step back that one second more would not put in
// order, which is a step backwards of the data.
TEST(RecordSummary, FindsTheGapsStepsAndRoundingOfACraftedRecording) {
    std::vector<AttitudeRecord> records;
    std::int64_t t = kTen;
    for (int i = 0; i < 100; ++i, t += 200000) {
        records.push_back(i == 10 || i == 25 ? readEarly(t) : at(t)); // records 0 to 99
    }
    t += 1000000; // a gap of 1.2 s before record 100
    for (int i = 100; i < 150; ++i, t += 200000) {
        records.push_back(at(t));
    }
    t -= 200000;
    records.push_back(at(t += 300000)); // record 150: 1.5 intervals, no gap
    records.push_back(at(t += 300001)); // record 151: a gap
    for (int i = 152; i < 160; ++i) {
        records.push_back(at(t += 200000));
    }
    const std::int64_t beforeBack = t;
    records.push_back(at(t -= 500000)); // record 160: back 0.5 s
    records.push_back(at(t));           // record 161: the same time again
    const std::int64_t reset = kTen + 32 * kSecond;
    records.push_back(at(reset)); // record 162: back to a whole second, and on from there
    for (int i = 163; i < 167; ++i) {
        records.push_back(at(reset + std::int64_t{i - 162} * 200000));
    }
    records.push_back(readEarly(reset + kSecond)); // record 167, the last

    const auto s = summarize(records);
    EXPECT_EQ(s->records, 168u);
    EXPECT_EQ(s->line.firstTime, kTen);
    EXPECT_EQ(s->line.lastTime, reset + kSecond);
    EXPECT_TRUE(s->line.intervals.exact());
    EXPECT_EQ(s->line.intervals.count(), 167u - 3u);
    EXPECT_EQ(medianInterval(s->line), 200000);

    EXPECT_EQ(gapCount(s->line), 2u);
    const std::vector<TimeStep> gaps = longestGaps(s->line);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].record, 100u);
    EXPECT_EQ(gaps[0].from, kTen + 19800000);
    EXPECT_EQ(gaps[0].length(), 1200000);
    EXPECT_EQ(gaps[1].record, 151u);
    EXPECT_EQ(gaps[1].length(), 300001);

    ASSERT_EQ(s->line.backward.count, 2u);
    EXPECT_EQ(s->line.backward.listed[0].record, 160u);
    EXPECT_EQ(s->line.backward.listed[0].from, beforeBack);
    EXPECT_EQ(s->line.backward.listed[0].length(), -500000);
    EXPECT_EQ(s->line.backward.listed[1].record, 162u);
    EXPECT_EQ(s->line.backward.listed[1].to, reset);
    ASSERT_EQ(s->line.repeated.count, 1u);
    EXPECT_EQ(s->line.repeated.listed[0].record, 161u);

    ASSERT_EQ(s->rounding.count, 3u);
    const std::uint64_t mended[] = {10, 25, 167};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s->rounding.listed[i].record, mended[i]);
    }
    EXPECT_EQ(s->rounding.listed[0].time, kTen + kSecond); // read at 10:00:01 for 10:00:02
}

// At 1 Hz and slower a record read early is no step back: it is mended
// where one second more brings its step closer to the recent interval, two
// in a row too, and after a record that reads a microsecond early. A record
// truly at a whole second before a gap stays as it is.
TEST(RecordSummary, MendsRoundingAtOneHertzAndSlower) {
    const struct {
        std::vector<AttitudeRecord> records;
        std::uint64_t mended;
        std::uint64_t gaps;
    } cases[] = {
        {{at(kTen), readEarly(kTen + kSecond), readEarly(kTen + 2 * kSecond), at(kTen + 3 * kSecond)}, 2, 0},
        {{at(kTen), at(kTen + kSecond - 1), readEarly(kTen + 2 * kSecond), at(kTen + 3 * kSecond),
          at(kTen + 4 * kSecond)},
         1,
         0},
        {{at(kTen), at(kTen + 2 * kSecond), readEarly(kTen + 4 * kSecond), at(kTen + 6 * kSecond)}, 1, 0},
        {{at(kTen), at(kTen + kSecond), at(kTen + 2 * kSecond), at(kTen + 10 * kSecond)}, 0, 1},
    };
    for (const auto& c : cases) {
        const auto s = summarize(c.records);
        EXPECT_EQ(s->rounding.count, c.mended);
        EXPECT_EQ(gapCount(s->line), c.gaps);
        EXPECT_EQ(s->line.backward.count + s->line.repeated.count, 0u);
    }
}

TEST(RecordSummary, MedianIsTheShorterMiddleLength) {
    IntervalCounts counts;
    EXPECT_EQ(counts.median(), 0);
    for (const std::int64_t length : {6, 3, 7, 4}) {
        counts.add(length);
    }
    EXPECT_EQ(counts.median(), 4);
    EXPECT_EQ(counts.longerThan(6), 1u);

    // An odd median: 1.5 times 5 us is 7.5, so a step of 7 is none and 8 a gap.
    std::vector<AttitudeRecord> records;
    std::int64_t t = kTen;
    for (const std::int64_t step : {5, 5, 5, 5, 7, 8}) {
        records.push_back(at(t += step));
    }
    const auto s = summarize(records);
    EXPECT_EQ(medianInterval(s->line), 5);
    EXPECT_EQ(gapThreshold(s->line), 7);
    EXPECT_EQ(gapCount(s->line), 1u);
}

// A file of noise has more distinct steps than the table holds: the counts
// go on in bins, and the median is close.
TEST(RecordSummary, IntervalsBeyondTheTableAreCountedInBins) {
    IntervalCounts counts;
    for (std::int64_t i = 0; i < 100000; ++i) {
        counts.add(20000);
    }
    for (std::int64_t i = 1; i < static_cast<std::int64_t>(IntervalCounts::kMostDistinct); ++i) {
        counts.add(1000000 + i * 37); // distinct, all long
    }
    EXPECT_TRUE(counts.exact());
    EXPECT_EQ(counts.median(), 20000);
    EXPECT_EQ(counts.longerThan(30000), IntervalCounts::kMostDistinct - 1);
    counts.add(7); // one distinct length too many
    EXPECT_FALSE(counts.exact());
    EXPECT_EQ(counts.count(), 100000u + IntervalCounts::kMostDistinct);
    EXPECT_NEAR(static_cast<double>(counts.median()), 20000.0, 20000.0 / 128);
    EXPECT_EQ(counts.longerThan(30000), IntervalCounts::kMostDistinct - 1);
}

TEST(RecordSummary, SlotRangesDaysAndBothForms) {
    // Two days joined: the time runs on past 24:00.
    std::vector<AttitudeRecord> records = {at(86400 * kSecond - 200000, 1), at(0, 2), at(200000, 2)};
    records[0].slots[0] = -1.5;
    records[1].slots[0] = std::numeric_limits<double>::quiet_NaN();
    records[2].slots[0] = 2.25;
    records[0].slots[1] = std::numeric_limits<double>::infinity();
    records[1].slots[1] = -std::numeric_limits<double>::infinity();
    records[2].slots[1] = std::numeric_limits<double>::quiet_NaN();
    auto s = std::make_unique<RecordSummary>();
    for (const AttitudeRecord& record : records) {
        addToSummary(*s, record);
    }
    closeSummary(*s, 1, 4);
    EXPECT_EQ(summaryText(*s, "a.bin"), "a.bin\n"
                                        "  records           3, days 1, 2\n"
                                        "  time              23:59:59.800000 to 24:00:00.200000\n"
                                        "  interval          0.200000 s (median), 5 Hz\n"
                                        "  gaps              none longer than 0.300000 s\n"
                                        "  backward steps    none\n"
                                        "  midnight          none\n"
                                        "  repeated times    none\n"
                                        "  rounding steps    none\n"
                                        "  slot1             -1.5 to 2.25, 1 NaN\n"
                                        "  slot2             no number, 1 NaN, 2 infinities\n"
                                        "  slot5             0 to 0\n"
                                        "  slot9             0 to 0\n"
                                        "  slot10            0 to 0\n"
                                        "  reserved slots    not zero in 1 of 3 records\n"
                                        "  partial record    4 bytes at the end\n");
    EXPECT_EQ(
        summaryJson(*s, "a.bin"),
        "{\"file\":\"a.bin\",\"verdict\":\"failed\",\"records\":3,\"days\":[1,2],\"more_days\":false,"
        "\"first_time\":\"23:59:59.800000\",\"last_time\":\"24:00:00.200000\",\"interval\":0.200000,"
        "\"rate\":5,\"interval_exact\":true,\"gap_threshold\":0.300000,\"gap_count\":0,\"gap_time\":0.000000,"
        "\"gaps\":[],\"backward_steps\":0,\"backward\":[],\"midnight_crossings\":0,\"midnight\":[],"
        "\"repeated_times\":0,\"repeated\":[],"
        "\"rounding_steps\":0,\"rounding\":[],\"slots\":{"
        "\"slot1\":{\"min\":-1.5,\"max\":2.25,\"nan\":1,\"infinite\":0},"
        "\"slot2\":{\"min\":null,\"max\":null,\"nan\":1,\"infinite\":2},"
        "\"slot5\":{\"min\":0,\"max\":0,\"nan\":0,\"infinite\":0},"
        "\"slot9\":{\"min\":0,\"max\":0,\"nan\":0,\"infinite\":0},"
        "\"slot10\":{\"min\":0,\"max\":0,\"nan\":0,\"infinite\":0}},"
        "\"reserved_slot_records\":1,\"partial_record_bytes\":4}\n");

    // An empty file, and more days than are named.
    auto empty = std::make_unique<RecordSummary>();
    closeSummary(*empty, 0, 0);
    EXPECT_EQ(summaryText(*empty, "e").substr(0, 30), "e\n  records           0\n  back");
    auto days = std::make_unique<RecordSummary>();
    for (std::int32_t day = 1; day <= 6; ++day) {
        addToSummary(*days, at(kTen + day, day));
    }
    closeSummary(*days, 0, 0);
    EXPECT_NE(summaryText(*days, "d").find("days 1, 2, 3, 4 and more\n"), std::string::npos);
}

// A record at these seconds and microseconds of day 7.
AttitudeRecord fields(std::int32_t seconds, std::int32_t microseconds, std::int32_t day = 7) {
    AttitudeRecord record;
    record.day = day;
    record.seconds = seconds;
    record.microseconds = microseconds;
    return record;
}

// The mending rule at its boundaries: a step exactly half a second shorter
// than the recent interval is not mended; the recent interval of two steps
// is the shorter; one second more that only reaches the time before is no
// mend. The first record is mended from the two after it, never among equal
// times, and the last of equal times is not either.
TEST(RecordSummary, MendingAtItsBoundaries) {
    const struct {
        const char* what;
        std::vector<AttitudeRecord> records;
        std::uint64_t mended;
    } cases[] = {
        {"half a second short",
         {fields(10, 0), fields(11, 500000), fields(13, 0), fields(14, 0), fields(15, 500000)},
         0},
        {"the shorter of two",
         {fields(10, 0), fields(11, 0), fields(13, 0), fields(14, 0), fields(15, 500000)},
         0},
        {"only up to the time before",
         {fields(10, 0), fields(11, 0), fields(12, 0), fields(11, 0), fields(13, 0)},
         0},
        {"the first, read early",
         {fields(29834, 0), fields(29835, 20001), fields(29835, 40001), fields(29835, 60001)},
         1},
        {"the first, at 2 Hz", {fields(10, 0), fields(11, 500000), fields(12, 0), fields(12, 500000)}, 0},
        {"the first of two", {fields(10, 0), fields(11, 20000)}, 0},
        {"equal times", {fields(37800, 0), fields(37800, 0), fields(37800, 0), fields(37800, 0)}, 0},
        {"a second record read early", {fields(10, 0), fields(10, 0), fields(12, 0)}, 1},
    };
    for (const auto& c : cases) {
        const auto s = summarize(c.records);
        EXPECT_EQ(s->rounding.count, c.mended) << c.what;
    }
    const auto first = summarize(cases[3].records);
    EXPECT_EQ(first->line.firstTime, 29835 * kSecond);
    EXPECT_EQ(gapCount(first->line), 0u);
    const auto equal = summarize(cases[6].records);
    EXPECT_EQ(equal->line.repeated.count, 3u);
    EXPECT_EQ(medianInterval(equal->line), 0);
    EXPECT_EQ(summaryVerdict(*equal), Verdict::Findings);
}

// The small files of a campaign, each with its verdict and brief line.
TEST(RecordSummary, VerdictAndBriefLineOfEachKindOfFile) {
    std::vector<AttitudeRecord> leg;
    for (std::int64_t i = 0; i < 100; ++i) {
        leg.push_back(at(kTen + i * 20000));
    }
    std::vector<AttitudeRecord> dropout = leg;
    for (std::int64_t i = 0; i < 50; ++i) {
        dropout.push_back(at(kTen + 5 * kSecond + i * 20000));
    }
    std::vector<AttitudeRecord> restart = leg;
    restart.push_back(at(kTen));
    std::vector<AttitudeRecord> midnight;
    std::vector<AttitudeRecord> joined;
    for (std::int64_t i = -50; i < 50; ++i) {
        const std::int64_t time = i * 20000;
        midnight.push_back(at(time < 0 ? time + 86400 * kSecond : time));
        joined.push_back(time < 0 ? at(time + 86400 * kSecond, 7) : at(time, 8));
    }
    const struct {
        const char* name;
        std::vector<AttitudeRecord> records;
        std::uint64_t partial;
        const char* brief;
    } cases[] = {
        {"leg", leg, 0,
         "leg: ok, 100 records, 10:00:00.000000 to 10:00:01.980000, 50 Hz, 0 gaps, 0 backward steps, "
         "0 repeated times, 0 midnight crossings\n"},
        {"dropout", dropout, 0,
         "dropout: findings, 150 records, 10:00:00.000000 to 10:00:05.980000, 50 Hz, 1 gap missing 3.000000 "
         "s, "
         "0 backward steps, 0 repeated times, 0 midnight crossings\n"},
        {"restart", restart, 0,
         "restart: findings, 101 records, 10:00:00.000000 to 10:00:00.000000, 50 Hz, 0 gaps, 1 backward "
         "step, "
         "0 repeated times, 0 midnight crossings\n"},
        {"midnight", midnight, 0,
         "midnight: ok, 100 records, 23:59:59.000000 to 24:00:00.980000, 50 Hz, 0 gaps, 0 backward steps, "
         "0 repeated times, 1 midnight crossing\n"},
        {"joined", joined, 0,
         "joined: ok, 100 records, 23:59:59.000000 to 24:00:00.980000, 50 Hz, 0 gaps, 0 backward steps, "
         "0 repeated times, 0 midnight crossings\n"},
        {"one",
         {at(kTen)},
         0,
         "one: ok, 1 record, 10:00:00.000000 to 10:00:00.000000, 0 gaps, 0 backward steps, 0 repeated times, "
         "0 midnight crossings\n"},
        {"none",
         {},
         0,
         "none: findings, 0 records, 0 gaps, 0 backward steps, 0 repeated times, 0 midnight crossings\n"},
        {"partial", leg, 100,
         "partial: failed, 100 records, 10:00:00.000000 to 10:00:01.980000, 50 Hz, 0 gaps, 0 backward steps, "
         "0 repeated times, 0 midnight crossings, partial record of 100 bytes\n"},
    };
    for (const auto& c : cases) {
        auto s = std::make_unique<RecordSummary>();
        for (const AttitudeRecord& record : c.records) {
            addToSummary(*s, record);
        }
        closeSummary(*s, 0, c.partial);
        EXPECT_EQ(summaryBrief(*s, c.name), c.brief);
    }
}

// Every key of the JSON is there for a file without records, and a name
// with a control character is escaped.
TEST(RecordSummary, JsonKeysAlwaysThere) {
    auto s = std::make_unique<RecordSummary>();
    closeSummary(*s, 0, 0);
    const std::string json = summaryJson(*s, "e\x1f");
    EXPECT_EQ(
        json.substr(0, json.find(",\"repeated_times\"")),
        "{\"file\":\"e\\u001f\",\"verdict\":\"findings\",\"records\":0,\"days\":[],\"more_days\":false,"
        "\"first_time\":null,\"last_time\":null,\"interval\":null,\"rate\":null,\"interval_exact\":true,"
        "\"gap_threshold\":null,\"gap_count\":0,\"gap_time\":0.000000,\"gaps\":[],\"backward_steps\":0,"
        "\"backward\":[],\"midnight_crossings\":0,\"midnight\":[]");
}

// In bins a length whose bin's middle is the gap threshold is no gap:
// lengths below 128 us have a bin each.
TEST(RecordSummary, CoarseGapBoundary) {
    TimeLine line;
    std::int64_t t = 0;
    std::uint64_t index = 0;
    for (int i = 0; i < 100000; ++i) {
        (void)addTime(line, index++, t += 64);
    }
    for (std::int64_t i = 1; i <= static_cast<std::int64_t>(IntervalCounts::kMostDistinct); ++i) {
        (void)addTime(line, index++, t += 1000000 + i);
    }
    (void)addTime(line, index++, t += 96); // the threshold
    (void)addTime(line, index++, t += 97);
    ASSERT_FALSE(line.intervals.exact());
    EXPECT_EQ(medianInterval(line), 64);
    EXPECT_EQ(gapThreshold(line), 96);
    EXPECT_EQ(gapCount(line), IntervalCounts::kMostDistinct + 1);
}

} // namespace

namespace {

// A recording whose days jump to the farthest the summary takes and back,
// 1 200 times: the time its gaps miss is beyond what 64 bits of
// microseconds hold, and every form shows it held at its limit, never
// negative.
TEST(RecordSummary, TheMissingTimeOfAbsurdGapsIsHeldAtItsLimit) {
    auto s = std::make_unique<RecordSummary>();
    addToSummary(*s, fields(0, 5, 0));
    for (int cycle = 0; cycle < 1200; ++cycle) {
        for (const std::int32_t day :
             {static_cast<std::int32_t>(-kFarthestDay), static_cast<std::int32_t>(kFarthestDay)}) {
            for (std::int32_t k = 0; k < 3; ++k) {
                addToSummary(*s, fields(k, 5, day));
            }
        }
    }
    closeSummary(*s, 0, 0);
    ASSERT_EQ(gapCount(s->line), 1200u);
    const std::string held = "9000000000000.000000";
    EXPECT_NE(summaryBrief(*s, "far").find("1200 gaps missing " + held + " s,"), std::string::npos)
        << summaryBrief(*s, "far");
    EXPECT_NE(summaryText(*s, "far").find(", missing " + held + " s"), std::string::npos);
    EXPECT_NE(summaryJson(*s, "far").find(",\"gap_time\":" + held + ","), std::string::npos);
}

// A record at 0 s 0 us read one second early is mended as one at any other
// second: after a record, and as the first.
TEST(RecordSummary, MendsARecordReadEarlyAtSecondZero) {
    const struct {
        const char* what;
        std::vector<AttitudeRecord> records;
        std::int64_t firstTime;
    } cases[] = {
        {"after a record",
         {fields(0, 600000), fields(0, 800000), fields(0, 0), fields(1, 200000), fields(1, 400000),
          fields(1, 600000)},
         600000},
        {"the first", {fields(0, 0), fields(1, 20000), fields(1, 40000), fields(1, 60000)}, kSecond},
    };
    for (const auto& c : cases) {
        const auto s = summarize(c.records);
        EXPECT_EQ(s->rounding.count, 1u) << c.what;
        EXPECT_EQ(s->line.firstTime, c.firstTime) << c.what;
        EXPECT_EQ(s->line.backward.count + s->line.repeated.count + gapCount(s->line), 0u) << c.what;
        EXPECT_EQ(summaryVerdict(*s), Verdict::Ok) << c.what;
    }
}

// Days as far apart as 32 bits allow: a record's day is taken at most
// kFarthestDay from the first one's, and the sums stay in range.
TEST(RecordSummary, DaysFarApartAreTakenAtTheFarthestDay) {
    constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kFarthest = kFarthestDay * 86400 * kSecond;
    EXPECT_EQ(recordLineTime(fields(1, 2, kMost), kLeast), kFarthest + kSecond + 2);
    EXPECT_EQ(recordLineTime(fields(1, 2, kLeast), kMost), -kFarthest + kSecond + 2);
    EXPECT_EQ(recordLineTime(fields(1, 2, 0), kLeast), kFarthest + kSecond + 2);

    const auto s = summarize({fields(0, 5, kLeast), fields(0, 5, kMost), fields(0, 5, 0)});
    EXPECT_EQ(s->line.firstTime, 5);
    EXPECT_EQ(s->line.lastTime, kFarthest + 5);
    EXPECT_EQ(s->line.repeated.count, 1u);
    EXPECT_EQ(s->line.backward.count, 0u);
}

} // namespace

namespace {

// A settled time in whole seconds and microseconds from the start of day
// 0, the microseconds from 0 to 999 999 also for a time before the first
// day's start.
TEST(RecordSummary, LineSecondsCountDownwardBeforeTheFirstDay) {
    TimeMending mending;
    mending.firstDay = 2;
    const struct {
        std::int64_t time;
        std::int64_t seconds;
        std::int64_t microseconds;
    } cases[] = {
        {0, 172800, 0},       {1, 172800, 1},        {kSecond + 5, 172801, 5},
        {-1, 172799, 999999}, {-kSecond, 172799, 0}, {-kSecond - 1, 172798, 999999},
    };
    for (const auto& c : cases) {
        const LineSeconds split = lineSeconds(mending, c.time);
        EXPECT_EQ(split.seconds, c.seconds) << c.time;
        EXPECT_EQ(split.microseconds, c.microseconds) << c.time;
    }
}

} // namespace
