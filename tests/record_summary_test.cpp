#include "core/attitude_record.hpp"
#include "core/nav_sample.hpp"
#include "records/record_dump.hpp"
#include "records/record_summary.hpp"
#include "summary_of.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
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
// the rounding of a time just below the second makes them (for about half
// of the seconds: 10:00:01 and 10:00:05 are such, 10:00:02 is not).
AttitudeRecord readEarly(std::int64_t time) {
    EXPECT_EQ(time % kSecond, 0);
    EXPECT_TRUE(mayReadOneSecondEarly(static_cast<std::int32_t>(time / kSecond - 1)));
    AttitudeRecord record = at(time);
    --record.seconds;
    return record;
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
        records.push_back(i == 5 || i == 25 ? readEarly(t) : at(t)); // records 0 to 99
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
    const std::int64_t reset = kTen + 31 * kSecond;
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
    EXPECT_EQ(gaps[0].index, 100u);
    EXPECT_EQ(gaps[0].from, kTen + 19800000);
    EXPECT_EQ(gaps[0].length(), 1200000);
    EXPECT_EQ(gaps[1].index, 151u);
    EXPECT_EQ(gaps[1].length(), 300001);

    ASSERT_EQ(s->line.backward.count, 2u);
    EXPECT_EQ(s->line.backward.listed[0].index, 160u);
    EXPECT_EQ(s->line.backward.listed[0].from, beforeBack);
    EXPECT_EQ(s->line.backward.listed[0].length(), -500000);
    EXPECT_EQ(s->line.backward.listed[1].index, 162u);
    EXPECT_EQ(s->line.backward.listed[1].to, reset);
    ASSERT_EQ(s->line.repeated.count, 1u);
    EXPECT_EQ(s->line.repeated.listed[0].index, 161u);

    ASSERT_EQ(s->rounding.count, 3u);
    const std::uint64_t mended[] = {5, 25, 167};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s->rounding.listed[i].record, mended[i]);
    }
    EXPECT_EQ(s->rounding.listed[0].time, kTen); // read at 10:00:00 for 10:00:01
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
        "\"rounding_steps\":0,\"rounding\":[],\"uncertain_times\":0,\"uncertain\":[],\"slots\":{"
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

// The records of a text's times in decimal hours, as trelvo writes them
// (a time of 0 is dropped), each shown with its settled time as the dump
// shows it: "10:00:09.000000", continued past midnight.
std::vector<AttitudeRecord> recordsOf(const std::vector<const char*>& hours) {
    std::vector<AttitudeRecord> records;
    for (const char* text : hours) {
        NavSample sample;
        sample.time = std::strtod(text, nullptr);
        if (sample.time != 0) {
            records.push_back(encodeAttitudeRecord(7, sample));
        }
    }
    return records;
}

std::string settledTimes(const std::vector<AttitudeRecord>& records) {
    RecordTimes times;
    SettledRecords settled;
    std::string shown;
    const auto show = [&] {
        for (std::size_t i = 0; i < settled.count; ++i) {
            shown += (shown.empty() ? "" : " ") + clockText(settled.records[i].time);
        }
    };
    for (const AttitudeRecord& record : records) {
        settleTimes(times, &record, settled);
        show();
    }
    settleTimes(times, nullptr, settled);
    show();
    return shown;
}

// On the dump's road, as on the summary's, each settled record carries the
// time before it as continued past midnight: the step over a crossing is a
// few seconds forward, never a day back.
TEST(RecordSummary, SettledTimesCarryTheTimeBeforeThemContinued) {
    RecordTimes times;
    SettledRecords settled;
    std::vector<std::pair<std::int64_t, std::int64_t>> steps; // (before, time) of each record after the first
    const auto take = [&] {
        for (std::size_t i = 0; i < settled.count; ++i) {
            if (!settled.records[i].first) {
                steps.emplace_back(settled.records[i].previousTime, settled.records[i].time);
            }
        }
    };
    for (const AttitudeRecord& record :
         {at(86398 * kSecond + 500000), at(86399 * kSecond + 500000), at(500000), at(kSecond + 500000)}) {
        settleTimes(times, &record, settled);
        take();
    }
    settleTimes(times, nullptr, settled);
    take();
    ASSERT_EQ(steps.size(), 3u);
    for (const auto& [before, time] : steps) {
        EXPECT_EQ(time - before, kSecond);
    }
}

// The mending on texts as they are written: every record's time is the one
// written (to the microsecond, truncated), at every rate and spacing, where
// the records tell it; where they do not, the record keeps its fields' time
// and is counted as uncertain.
TEST(RecordSummary, MendingGivesTheWrittenTimes) {
    const struct {
        const char* what;
        std::vector<const char*> hours;
        const char* times; // as settled
        std::uint64_t mended;
        std::uint64_t uncertain;
        std::uint64_t gaps;
    } cases[] = {
        {"the first record read early at 1 Hz",
         {"10.0025", "10.0027777778", "10.0030555556", "10.0033333333"},
         "10:00:09.000000 10:00:10.000000 10:00:11.000000 10:00:11.999999",
         1,
         0,
         0},
        {"a 6-minute series",
         {"10.0", "10.1", "10.2", "10.3", "10.4", "10.5", "10.6", "10.7", "10.8", "10.9", "11.0"},
         "10:00:00.000000 10:06:00.000000 10:12:00.000000 10:18:00.000000 10:24:00.000000 10:30:00.000000 "
         "10:36:00.000000 10:42:00.000000 10:48:00.000000 10:54:00.000000 11:00:00.000000",
         4,
         0,
         0},
        {"equal times in a 1 Hz series: of three equal records the first is 10:00:08, whether the "
         "repeated second is 10:00:08 or 10:00:09 the records cannot tell",
         {"10.002222222222222", "10.0025", "10.0025", "10.002777777777778", "10.003055555555556"},
         "10:00:08.000000 10:00:08.000000 10:00:09.000000 10:00:10.000000 10:00:11.000000",
         2,
         1,
         0},
        {"uneven steps of half a second to two seconds: the whole second after them reads as it is",
         {"10.199166666666667", "10.199305555555556", "10.199861111111112", "10.200277777777778"},
         "10:11:57.000000 10:11:57.500000 10:11:59.500000 10:12:01.000000",
         0,
         0,
         0},
        {"equal times alone: a second the records cannot tell",
         {"10.0025", "10.0025", "10.0025"},
         "10:00:08.000000 10:00:08.000000 10:00:08.000000",
         0,
         1,
         0},
        {"a midnight crossing with its 00:00:00 sample (dropped), 17 digits",
         {"23.999166666666667", "23.999444444444446", "23.999722222222221", "0", "0.00027777777777777778",
          "0.00055555555555555556", "0.00083333333333333339"},
         "23:59:57.000000 23:59:58.000000 23:59:59.000000 24:00:01.000000 24:00:02.000000 24:00:03.000000",
         3,
         0,
         1},
        {"a midnight crossing without it, 9 decimals",
         {"23.999166667", "23.999444444", "23.999722222", "0.000277778", "0.000555556", "0.000833333"},
         "23:59:57.000001 23:59:57.999998 23:59:58.999999 24:00:01.000000 24:00:02.000001 "
         "24:00:02.999998",
         0,
         0,
         1},
        {"a restart, and its first record read early",
         {"10.0025", "10.002777777777778", "10.003055555555556", "10.003333333333333", "9.0025",
          "9.0027777777777782", "9.0030555555555551"},
         "10:00:09.000000 10:00:10.000000 10:00:11.000000 10:00:12.000000 09:00:09.000000 "
         "09:00:10.000000 09:00:11.000000",
         4,
         0,
         0},
        {"5 Hz across whole seconds, 9 decimals",
         {"10.002444444", "10.002500000", "10.002555556", "10.002611111", "10.002666667", "10.002722222",
          "10.002777778"},
         "10:00:08.799998 10:00:09.000000 10:00:09.200001 10:00:09.399999 10:00:09.600001 "
         "10:00:09.799999 10:00:10.000000",
         1,
         0,
         0},
        {"one time repeated in a 1 Hz series: the record after it a second on, not repeated",
         {"10.001388888888888", "10.001666666666667", "10.001666666666667", "10.001944444444444"},
         "10:00:05.000000 10:00:06.000000 10:00:06.000000 10:00:07.000000",
         2,
         2,
         0},
        {"a 2 Hz midnight crossing with its 00:00:00 sample (dropped), whole seconds read early on either "
         "side",
         {"23.999861111111112", "0", "0.00013888888888888889", "0.00027777777777777778",
          "0.00041666666666666669"},
         "23:59:59.500000 24:00:00.500000 24:00:01.000000 24:00:01.500000",
         1,
         0,
         1},
        {"a lone record at a second that whole seconds read as it is: not read early, and certain",
         {"23.999166666666667"},
         "23:59:57.000000",
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        const std::vector<AttitudeRecord> records = recordsOf(c.hours);
        EXPECT_EQ(settledTimes(records), c.times) << c.what;
        const auto s = summarize(records);
        EXPECT_EQ(s->rounding.count, c.mended) << c.what;
        EXPECT_EQ(s->uncertain.count, c.uncertain) << c.what;
        EXPECT_EQ(gapCount(s->line), c.gaps) << c.what;
        EXPECT_EQ(s->line.backward.count, c.what[2] == 'r' ? 1u : 0u) << c.what; // the restart
    }
}

// Which seconds may read one second early is a matter of the arithmetic of
// each: the double nearest 10:00:09 reads 10:00:08, the one nearest
// 10:00:10 reads as it is, and no time below 10:00:10 reads 10:00:09 with
// microseconds 0, so a record (10:00:09, 0) has one time.
TEST(RecordSummary, OnlySomeSecondsMayReadEarly) {
    EXPECT_TRUE(mayReadOneSecondEarly(36008));
    EXPECT_FALSE(mayReadOneSecondEarly(36009));
    EXPECT_FALSE(mayReadOneSecondEarly(-1));
    EXPECT_FALSE(mayReadOneSecondEarly(std::numeric_limits<std::int32_t>::max()));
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
         "0 repeated times, 0 midnight crossings, 1 time uncertain by 1 s\n"},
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
         "0 midnight crossings, 1 time uncertain by 1 s\n"},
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

// A record with these fields, as written.
AttitudeRecord fields(std::int32_t seconds, std::int32_t microseconds, std::int32_t day = 7) {
    AttitudeRecord record;
    record.day = day;
    record.seconds = seconds;
    record.microseconds = microseconds;
    return record;
}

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
