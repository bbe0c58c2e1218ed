// One time, whatever reads it: trelvo-check's report of a text and
// trelvo-dump's summary of the records that trelvo makes of the same text
// find the same gaps, steps back, repeated times and midnight crossings,
// and the same first and last time. The records of a text that crosses
// midnight are those of its cleaned parts, each with its day (as
// trelvo-batch writes them), since trelvo writes one day on every record.

#include "check/nav_check.hpp"
#include "core/attitude_record.hpp"
#include "core/conversion.hpp"
#include "core/time_span.hpp"
#include "memory_io.hpp"
#include "records/record_summary.hpp"
#include "summary_of.hpp"
#include "time_line/time_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The records of a text's cleaned parts, each with its part's number as
// its day.
struct PartRecords {
    std::vector<AttitudeRecord> records;

    static int write(void* context, std::size_t part, const unsigned char* bytes, std::size_t count) {
        auto& self = *static_cast<PartRecords*>(context);
        for (std::size_t i = 0; i < count; ++i) {
            AttitudeRecord record = decodeAttitudeRecord(bytes + i * kAttitudeRecordSize);
            record.day = static_cast<std::int32_t>(part);
            self.records.push_back(record);
        }
        return 0;
    }
};

// trelvo's own records of a text, one day on all of them.
std::vector<AttitudeRecord> trelvoRecords(std::string_view text) {
    MemorySource source{text};
    NavInput input(source.source());
    MemorySink sink;
    OutputBuffer output(sink.sink(), std::size_t{64} * kAttitudeRecordSize);
    TimeSpan span;
    (void)convert(input, output, 0, span);
    std::vector<AttitudeRecord> records;
    for (std::size_t at = 0; at + kAttitudeRecordSize <= sink.bytes.size(); at += kAttitudeRecordSize) {
        records.push_back(decodeAttitudeRecord(sink.bytes.data() + at));
    }
    return records;
}

// What both readers find of a recording's time line.
struct Found {
    std::uint64_t gaps = 0;
    std::int64_t missing = 0;
    std::uint64_t backward = 0;
    std::uint64_t repeated = 0;
    std::uint64_t midnight = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.gaps << " gaps missing " << found.missing << " us, " << found.backward << " back, "
               << found.repeated << " repeated, " << found.midnight << " midnight, " << found.first << " to "
               << found.last;
}

Found ofCheck(const TimeLineReport& time) {
    return {time.gaps,  time.missing, time.backward.count, time.repeated.count, time.midnight.count,
            time.first, time.last};
}

// A crossing between two parts is where the records' day changes: the
// next day's records read on past 24:00 by their day, with no step back.
Found ofDump(const RecordSummary& summary) {
    const TimeLine& line = summary.line;
    return {gapCount(line),
            missingTime(line),
            line.backward.count,
            line.repeated.count,
            line.midnight.count + summary.dayChanges.count,
            line.firstTime,
            line.lastTime};
}

// The two readers of one text: the checker's report, with the records of
// its cleaned parts (withParts) or trelvo's own records, summed up.
struct Readings {
    CheckReport check;
    std::unique_ptr<RecordSummary> dump;
};

Readings readBoth(const std::string& text, bool withParts) {
    MemorySource source{text};
    PartRecords parts;
    const RecordSink sink{&PartRecords::write, &parts};
    Readings readings;
    readings.check = checkNavText(source.source(), nullptr, &sink);
    readings.dump = summarize(withParts ? parts.records : trelvoRecords(text));
    return readings;
}

// A sample line at this time of day in seconds, written in hours with nine
// decimals or in 17 significant digits.
std::string sampleLine(double seconds, bool nineDecimals) {
    char line[96];
    const double hours = seconds / 3600;
    (void)std::snprintf(
        line, sizeof line,
        nineDecimals ? "%.9f 52.1 13.0 3000 1.0 0.5 80.0\n" : "%.17g 52.1 13.0 3000 1.0 0.5 80.0\n", hours);
    return line;
}

// A recording at this rate: sampled times, counted in intervals from a
// start, with a gap of three missing samples, a step back of four
// intervals, a repeated time and, where it crosses midnight, a crossing at
// 24:00 (its 00:00:00 sample written where the samples fall on it).
struct Recording {
    double hertz;
    bool nineDecimals;
    enum class Midnight { None, WithZeroSample, WithoutZeroSample } midnight;
    int repeatedAt; // the sample written twice, in intervals from the first (60: at midnight)
};

std::string recordingText(const Recording& recording) {
    const double interval = 1 / recording.hertz;
    // Where the first sample is, in intervals before the last one's end; at
    // 10:00 without a crossing.
    double start = 36000;
    if (recording.midnight != Recording::Midnight::None) {
        start = 86400 - 60 * interval;
        if (recording.midnight == Recording::Midnight::WithoutZeroSample) {
            start += interval / 2;
        }
    }
    std::vector<int> steps;
    for (int k = 0; k < 80; ++k) {
        if (k >= 15 && k <= 17) {
            continue; // the gap
        }
        steps.push_back(k);
        if (k == 30) {
            for (int back = 26; back <= 30; ++back) {
                steps.push_back(back); // the step back, and the same times again
            }
        }
        if (k == recording.repeatedAt) {
            steps.push_back(k); // the repeated time
        }
    }
    std::string text;
    for (const int k : steps) {
        double seconds = start + k * interval;
        if (seconds >= 86400) {
            seconds -= 86400;
        }
        text += sampleLine(seconds, recording.nineDecimals);
    }
    return text;
}

class TimeAgreement : public testing::TestWithParam<Recording> {};

TEST_P(TimeAgreement, CheckAndDumpFindTheSame) {
    const Recording& recording = GetParam();
    const std::string text = recordingText(recording);
    const bool crosses = recording.midnight != Recording::Midnight::None;
    const Readings readings = readBoth(text, crosses);
    const Found checked = ofCheck(readings.check.time);
    EXPECT_EQ(checked.gaps, 1u);
    EXPECT_EQ(checked.backward, 1u);
    // A 00:00:00 sample written twice: the second is no midnight sample
    // but a zero time, which trelvo drops; no repeated time in either.
    const bool zeroTwice =
        recording.midnight == Recording::Midnight::WithZeroSample && recording.repeatedAt == 60;
    EXPECT_EQ(checked.repeated, zeroTwice ? 0u : 1u);
    EXPECT_EQ(readings.check.zeroTimes.count, zeroTwice ? 1u : 0u);
    EXPECT_EQ(checked.midnight, crosses ? 1u : 0u);
    EXPECT_EQ(ofDump(*readings.dump), checked) << text;
}

std::vector<Recording> recordings() {
    std::vector<Recording> all;
    for (const double hertz : {0.1, 1.0, 2.0, 10.0, 50.0, 200.0}) {
        for (const bool nineDecimals : {true, false}) {
            for (const auto midnight : {Recording::Midnight::None, Recording::Midnight::WithZeroSample,
                                        Recording::Midnight::WithoutZeroSample}) {
                // On seconds read early or not, the day's last sample and
                // the next day's first.
                for (const int repeatedAt : {44, 45, 46, 47, 59, 60}) {
                    all.push_back({hertz, nineDecimals, midnight, repeatedAt});
                }
            }
        }
    }
    return all;
}

std::string recordingName(const testing::TestParamInfo<Recording>& info) {
    const Recording& r = info.param;
    std::string name = std::to_string(static_cast<int>(std::lround(r.hertz * 10))) + "dHz";
    name += r.nineDecimals ? "_9decimals" : "_17digits";
    name += r.midnight == Recording::Midnight::None             ? "_noMidnight"
            : r.midnight == Recording::Midnight::WithZeroSample ? "_midnightWithZero"
                                                                : "_midnightWithoutZero";
    return name + "_repeated" + std::to_string(r.repeatedAt);
}

INSTANTIATE_TEST_SUITE_P(RatesAndForms, TimeAgreement, testing::ValuesIn(recordings()), recordingName);

// Whole seconds at low rates, from many starts: which of them read a second
// early is a matter of the arithmetic, and runs of them (two early, two
// not, at 0.1 Hz) once made the window's interval half a second off and the
// first records' times uncertain in the dump, where the checker read them.
TEST(TimeAgreementLowRates, WholeSecondsFromAnyStartReadAlike) {
    for (const int interval : {10, 5, 2, 1}) {
        for (const bool nineDecimals : {true, false}) {
            for (int start = 36000; start < 36200; ++start) {
                std::string text;
                for (int k = 0; k < 40; ++k) {
                    text += sampleLine(start + k * interval, nineDecimals);
                }
                const Readings readings = readBoth(text, false);
                const Found checked = ofCheck(readings.check.time);
                // Nine decimals of an hour hold a second to within 2 us.
                ASSERT_LE(std::abs(checked.first - std::int64_t{start} * kMicrosecondsPerSecond), 2) << text;
                ASSERT_EQ(ofDump(*readings.dump), checked) << text;
                ASSERT_EQ(readings.dump->uncertain.count, 0u) << text;
            }
        }
    }
}

// The texts that showed the readers apart: a first record read a second
// early at 1 Hz (early), a sparse series at six-minute intervals (tenth)
// and a crossing at 1 Hz with its 00:00:00 sample (mid). Each reads its
// written times, in both readers.
struct Named {
    const char* name;
    std::string text;
    bool crosses;
    Found found;
};

constexpr std::int64_t kSecond = kMicrosecondsPerSecond;

std::string tenthText() {
    std::string text;
    for (int k = 0; k <= 10; ++k) {
        char line[64];
        (void)std::snprintf(line, sizeof line, "%.1f 52.1 13.0 3000 1.0 0.5 80.0\n", 10 + k / 10.0);
        text += line;
    }
    return text;
}

TEST(TimeAgreementNamed, EarlyTenthAndMidRead) {
    const std::vector<Named> named{
        {"early",
         "10.0025 1 2 3 4 5 6\n10.0027777778 1 2 3 4 5 6\n10.0030555556 1 2 3 4 5 6\n10.0033333333 1 2 3 4 5 "
         "6\n",
         false,
         {0, 0, 0, 0, 0, 36009 * kSecond, 36012 * kSecond}},
        {"tenth", tenthText(), false, {0, 0, 0, 0, 0, 36000 * kSecond, 39600 * kSecond}},
        {"mid",
         "23.999444444 1 2 3 4 5 6\n23.999722222 1 2 3 4 5 6\n0.000000000 1 2 3 4 5 6\n"
         "0.000277778 1 2 3 4 5 6\n0.000555556 1 2 3 4 5 6\n",
         true,
         {0, 0, 0, 0, 1, 86398 * kSecond, 86402 * kSecond}},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        const Readings readings = readBoth(n.text, n.crosses);
        const Found checked = ofCheck(readings.check.time);
        const Found dumped = ofDump(*readings.dump);
        // Written times to the second: the microseconds of a 9-decimal hour
        // are within 2 us of it.
        const auto toSecond = [](Found f) {
            f.first = (f.first + kSecond / 2) / kSecond * kSecond;
            f.last = (f.last + kSecond / 2) / kSecond * kSecond;
            return f;
        };
        EXPECT_EQ(toSecond(checked), n.found);
        EXPECT_EQ(toSecond(dumped), n.found);
        EXPECT_EQ(dumped, checked);
        EXPECT_EQ(readings.dump->uncertain.count, 0u);
        if (n.crosses) {
            // The 00:00:00 sample on line 3 is the crossing's, and the next
            // day's first record.
            EXPECT_EQ(readings.check.time.midnight.lines, std::vector<std::uint64_t>{3});
            EXPECT_EQ(readings.check.midnightSamples.lines, std::vector<std::uint64_t>{3});
            ASSERT_EQ(readings.dump->dayChanges.listedCount, 1u);
            EXPECT_EQ(readings.dump->dayChanges.listed[0].index, 2u);
            EXPECT_EQ(readings.dump->dayChanges.listed[0].to, 86400 * kSecond);
        }
    }
}

} // namespace
