#include "check/check_files.hpp"
#include "check/check_report.hpp"
#include "check/nav_check.hpp"

#include "core/conversion.hpp"
#include "core/nav_reader.hpp"
#include "core/time_span.hpp"
#include "line_maker.hpp"
#include "memory_io.hpp"
#include "run_account.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The cleaned text's parts, kept in memory; a part of index failPart
// fails to start.
struct CleanedParts {
    std::vector<std::string> parts;
    std::size_t failPart = static_cast<std::size_t>(-1);
    std::size_t room = static_cast<std::size_t>(-1);

    CleanedSink sink() { return {&CleanedParts::start, &CleanedParts::write, this}; }

    static int start(void* context, std::size_t part) {
        auto& self = *static_cast<CleanedParts*>(context);
        if (part == self.failPart) {
            return EACCES;
        }
        self.parts.emplace_back();
        return 0;
    }
    static int write(void* context, std::string_view bytes) {
        auto& self = *static_cast<CleanedParts*>(context);
        if (bytes.size() > self.room) {
            return ENOSPC;
        }
        self.room -= bytes.size();
        self.parts.back() += bytes;
        return 0;
    }
};

CheckReport check(std::string_view text, CleanedParts* cleaned = nullptr, std::size_t chunk = 1 << 20,
                  std::size_t capacity = kDefaultInputCapacity) {
    MemorySource source{text, chunk};
    if (cleaned == nullptr) {
        return checkNavText(source.source(), nullptr, nullptr, capacity);
    }
    const CleanedSink sink = cleaned->sink();
    return checkNavText(source.source(), &sink, nullptr, capacity);
}

// trelvo's records of a text: what convert writes up to where it stops.
std::vector<unsigned char> recordsOf(std::string_view text) {
    MemorySource source{text};
    // Buffers the size of the text: this is called for each line of the
    // random texts below.
    NavInput input(source.source(), std::max(text.size(), kMinimumInputCapacity));
    MemorySink sink;
    OutputBuffer output(sink.sink(), kAttitudeRecordSize * (1 + text.size() / 8));
    TimeSpan span;
    (void)convert(input, output, 123, span);
    (void)output.flush();
    return sink.bytes;
}

struct Case {
    std::string_view name;
    std::string_view text;
    Verdict verdict;
    std::string_view brief;
};

// What the file's lines have: the verdict and the brief line name each
// finding once; the report's own lines are checked below.
TEST(NavCheck, EachKindOfTextHasItsVerdictAndItsBriefLine) {
    const Case cases[] = {
        {"clean",
         "10.0 52.1 13.0 3000 1.0 0.5 80.0\n10.1 52.1 13.0 3000 1.0 0.5 80.0\n"
         "10.2 52.2 13.1 3001 1.1 0.6 81.0\n",
         Verdict::Ok,
         "f: ok, samples 3, 10:00:00.000000 to 10:12:00.000000, rate 0.00277778 Hz, gaps 0 (0.000000 s), "
         "backward 0, midnight none, first bad line none\n"},
        {"a cut line",
         "10.0 52.1 13.0 3000 1.0 0.5 80.0\n10.1 52.1 13.0 3000\n10.2 52.2 13.1 3001 1.1 0.6 81.0\n"
         "10.3 52.3 13.2 3002 1.2 0.7 82.0\n",
         Verdict::Findings,
         "f: findings, samples 3, 10:00:00.000000 to 10:18:00.000000, rate 0.00277778 Hz, gaps 1 (360.000000 "
         "s), "
         "backward 0, midnight none, first bad line 2\n"},
        {"three malformed lines",
         "1 1 2 3 4 5 6\nnan 1 2 3 4 5 6\n2 1 2 3 4 5 6\n3 1 2 x 4 5 6\n4 1 2 3 4 5 6\n5 1 2 3 4 5 1e999\n"
         "6 1 2 3 4 5 6\n",
         Verdict::Findings,
         "f: findings, samples 4, 01:00:00.000000 to 06:00:00.000000, rate 0.000166667 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line 2\n"},
        {"a header", "time lat lon alt pitch roll heading\n1 1 2 3 4 5 6\n2 1 2 3 4 5 6\n", Verdict::Findings,
         "f: findings, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line 1\n"},
        {"comments", "1 1 2 3 4 5 6\n# note\n2 1 2 3 4 5 6\n", Verdict::Findings,
         "f: findings, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line 2\n"},
        {"a midnight crossing",
         "23.999 1 2 3 4 5 6\n23.9995 1 2 3 4 5 6\n0.0005 1 2 3 4 5 6\n0.001 1 2 3 4 5 6\n",
         Verdict::Findings,
         "f: findings, samples 4, 23:59:56.400000 to 24:00:03.600000, rate 0.555556 Hz, gaps 1 (1.800000 s), "
         "backward 0, midnight line 3, first bad line none\n"},
        {"a midnight crossing alone, steps of 0.72 s",
         "23.9999 1 2 3 4 5 6\n0.0001 1 2 3 4 5 6\n0.0003 1 2 3 4 5 6\n", Verdict::Findings,
         "f: findings, samples 3, 23:59:59.640000 to 24:00:01.080000, rate 1.38889 Hz, gaps 0 (0.000000 s), "
         "backward 0, midnight line 2, first bad line none\n"},
        {"tabs for blanks", "1.0000000\t1 2 3 4 5 6\n2.0000000\t1\t2\t3\t4\t5\t6\n", Verdict::Ok,
         "f: ok, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 s), "
         "backward 0, midnight none, first bad line none\n"},
        {"an eighth column after tabs", "1 2 3 4 5 6 7\n2 2 3 4 5 6 7\t\t8\n3 2 3 4 5 6 7\n",
         Verdict::Findings,
         "f: findings, samples 3, 01:00:00.000000 to 03:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line 2\n"},
        // The tab falls in the bytes after the line's last sixteen-byte block.
        {"an eighth column after a tab at the line's end", "1 2 3 4 5 6 7\n2 2 3 4 5 6 7.25\t8\n",
         Verdict::Findings,
         "f: findings, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), backward 0, midnight none, first bad line 2\n"},
        {"a comment, then a malformed line", "1 1 2 3 4 5 6\n# note\nnan 1 2 3 4 5 6\n2 1 2 3 4 5 6\n",
         Verdict::Findings,
         "f: findings, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), backward 0, midnight none, first bad line 2\n"},
        {"a restart",
         "1 1 2 3 4 5 6\n1.001 1 2 3 4 5 6\n1.002 1 2 3 4 5 6\n0.5 1 2 3 4 5 6\n0.501 1 2 3 4 5 6\n"
         "0.501 1 2 3 4 5 6\n",
         Verdict::Findings,
         "f: findings, samples 6, 01:00:00.000000 to 00:30:03.600000, rate 0.277778 Hz, gaps 0 (0.000000 s), "
         "backward 1, midnight none, first bad line none\n"},
        {"a dropout",
         "1 1 2 3 4 5 6\n1.001 1 2 3 4 5 6\n1.002 1 2 3 4 5 6\n1.010 1 2 3 4 5 6\n1.011 1 2 3 4 5 6\n",
         Verdict::Findings,
         "f: findings, samples 5, 01:00:00.000000 to 01:00:39.599999, rate 0.277778 Hz, gaps 1 (25.200001 "
         "s), "
         "backward 0, midnight none, first bad line none\n"},
        {"a zero time", "1 1 2 3 4 5 6\n0 1 2 3 4 5 6\n2 1 2 3 4 5 6\n", Verdict::Findings,
         "f: findings, samples 3, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line 2\n"},
        {"a partial end", "1 1 2 3 4 5 6\n2 1 2 3 4 5 6\n3 1 2", Verdict::Findings,
         "f: findings, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line 3\n"},
        {"binary bytes", std::string_view("1 1 2 3 4 5 6\n\0\0\0\173 1 2\n3 1 2 3 4 5 6\n", 36),
         Verdict::Findings,
         "f: findings, samples 1, 01:00:00.000000 to 01:00:00.000000, rate none, gaps 0 (0.000000 s), "
         "backward 0, midnight none, first bad line 2\n"},
        // The record of the middle line reads 13:30:08.000000: its seconds
        // come one short of the product its microseconds are built on.
        {"a time just below a whole second",
         "13.502494444 1 2 3 4 5 6\n13.502500000 1 2 3 4 5 6\n13.502505556 1 2 3 4 5 6\n", Verdict::Ok,
         "f: ok, samples 3, 13:30:08.979998 to 13:30:09.020001, rate 49.9963 Hz, gaps 0 (0.000000 s), "
         "backward 0, midnight none, first bad line none\n"},
        {"CR LF", "1 1 2 3 4 5 6\r\n2 1 2 3 4 5 6\r\n", Verdict::Ok,
         "f: ok, samples 2, 01:00:00.000000 to 02:00:00.000000, rate 0.000277778 Hz, gaps 0 (0.000000 s), "
         "backward 0, midnight none, first bad line none\n"},
        {"an empty file", "", Verdict::Findings,
         "f: findings, samples 0, times none, rate none, gaps 0 (0.000000 s), backward 0, midnight none, "
         "first bad line none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}}) {
            const CheckReport report = check(c.text, nullptr, chunk);
            EXPECT_EQ(verdictOf(report), c.verdict);
            EXPECT_EQ(briefLine(report, "f"), c.brief);
        }
    }
}

TEST(NavCheck, TheReportSaysWhatTrelvoDoesAndListsEveryBadLine) {
    EXPECT_EQ(reportText(check("1 1 2 3 4 5 6\nnan 1 2 3 4 5 6\n2 1 2 3 4 5 6\n3 1 2 x 4 5 6\n"
                               "4 1 2 3 4 5 6 7 8\n5 1 2 3 4 5 1e999\n6 1 2 3\n7 1 2 3 4 5 6\n8 1"),
                         "leg.nav"),
              "leg.nav: findings\n"
              "  trelvo: stops at line 2: not a number: \"nan\", after 1 record\n"
              "  samples: 4, from 01:00:00.000000 to 07:00:00.000000, median interval 7200.000000 s "
              "(0.000138889 Hz)\n"
              "  malformed line 2: not a number: \"nan\"\n"
              "  malformed line 4: not a number: \"x\"\n"
              "  malformed line 6: number out of range: \"1e999\"\n"
              "  samples that trelvo reads from more than one line (a line cut short?): 1 (line 7)\n"
              "  lines with fewer than seven numbers, left out: 1 (line 7)\n"
              "  lines with more than seven numbers (trelvo takes the first seven): 1 (line 5)\n"
              "  partial sample at the end, from line 9, which trelvo drops\n");
    EXPECT_EQ(reportText(check("time lat lon\n# a comment\n1 1 2 3 4 5 6\n"), "h"),
              "h: findings\n"
              "  trelvo: stops at line 1: not a number: \"time\", after 0 records\n"
              "  samples: 1, from 01:00:00.000000 to 01:00:00.000000, no step forward\n"
              "  header lines before the first sample, left out: 1 (line 1)\n"
              "  comment lines, left out: 1 (line 2)\n");
    EXPECT_EQ(reportText(check("2 1 2 3 4 5 6\n1 1 2 3 4 5 6\n"), "r"),
              "r: findings\n"
              "  trelvo: writes 2 records and prints \" 1 0 0_ 2 0 0\"\n"
              "  samples: 2, from 02:00:00.000000 to 01:00:00.000000, no step forward\n"
              "  backward steps (a restart?): 1 (line 2)\n");
}

TEST(NavCheck, AfterFiveBadLinesTheRestAreCounted) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += "1 2 nan\n";
    }
    text += "1 1 2 3 4 5 6\n";
    const CheckReport report = check(text);
    EXPECT_EQ(report.malformed.size(), kListedFindings);
    EXPECT_EQ(report.malformedCount, 8u);
    EXPECT_NE(reportText(report, "f").find("  malformed lines: 8 in all\n"), std::string::npos);
}

TEST(NavCheck, TheCleanedTextHasEveryWholeSampleAndAPartPerDay) {
    CleanedParts cleaned;
    const CheckReport report = check("# leg 7\n"
                                     "23.998 52.1 13.0 3000 1.0 0.5 80.0\n"
                                     "23.9985 52.1 13.0\n"
                                     "23.999 52.2 13.1 3001 1.1 0.6 81.0\n"
                                     "23.9995 52.2 nan 3001 1.1 0.6 81.0\n"
                                     "0.0005   +52.20e0 13.1 3001 1.1 0.6 81.0 extra\n"
                                     "0.001 52.3 13.2 3002 1.2 0.7 82.0\n",
                                     &cleaned);
    EXPECT_EQ(verdictOf(report), Verdict::Findings);
    EXPECT_EQ(report.parts, 2u);
    ASSERT_EQ(cleaned.parts.size(), 2u);
    EXPECT_EQ(cleaned.parts[0], "23.998 52.1 13.0 3000 1.0 0.5 80.0\n23.999 52.2 13.1 3001 1.1 0.6 81.0\n");
    EXPECT_EQ(cleaned.parts[1],
              "0.0005 +52.20e0 13.1 3001 1.1 0.6 81.0\n0.001 52.3 13.2 3002 1.2 0.7 82.0\n");
    EXPECT_EQ(report.time.midnight.lines, std::vector<std::uint64_t>{6});
    EXPECT_EQ(report.comments.count, 1u);
    EXPECT_EQ(report.malformedCount, 1u);
    EXPECT_EQ(report.shortLines.lines, std::vector<std::uint64_t>{3});
    EXPECT_EQ(report.longLines.lines, std::vector<std::uint64_t>{6});
}

// A 1 Hz text from 23:59:58 to 00:00:02: the crossing is at its 00:00:00
// sample, which trelvo drops (a zero time) but which is the new day's first
// sample: in the time line (no gap), first in the next day's part, named in
// the report and the brief line. A zero time elsewhere is only dropped.
TEST(NavCheck, TheMidnightSampleBeginsTheNewDay) {
    const std::string mid = "23.999444444 1 2 3 4 5 6\n23.999722222 1 2 3 4 5 6\n0.000000000 1 2 3 4 5 6\n"
                            "0.000277778 1 2 3 4 5 6\n0.000555556 1 2 3 4 5 6\n";
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{5}}) {
        CleanedParts cleaned;
        const CheckReport report = check(mid, &cleaned, chunk);
        EXPECT_EQ(report.time.midnight.lines, std::vector<std::uint64_t>{3});
        EXPECT_EQ(report.midnightSamples.lines, std::vector<std::uint64_t>{3});
        EXPECT_EQ(report.zeroTimes.count, 0u);
        EXPECT_EQ(report.time.gaps, 0u);
        EXPECT_NEAR(static_cast<double>(report.time.medianInterval), 1e6, 2.0);
        EXPECT_EQ(report.records, 4u); // trelvo's
        ASSERT_EQ(cleaned.parts.size(), 2u);
        EXPECT_EQ(cleaned.parts[0], "23.999444444 1 2 3 4 5 6\n23.999722222 1 2 3 4 5 6\n");
        EXPECT_EQ(cleaned.parts[1],
                  "0.000000000 1 2 3 4 5 6\n0.000277778 1 2 3 4 5 6\n0.000555556 1 2 3 4 5 6\n");
        EXPECT_EQ(
            briefLine(report, "mid.nav"),
            "mid.nav: findings, samples 5, 23:59:57.999998 to 24:00:02.000001, rate 0.999999 Hz, gaps 0 "
            "(0.000000 s), "
            "backward 0, midnight line 3 (00:00:00 at line 3, dropped by trelvo), first bad line 3\n");
        EXPECT_NE(reportText(report, "mid.nav")
                      .find("00:00:00 samples, each the first of a new day, which trelvo "
                            "drops (a zero time); --clean writes each first in its day's "
                            "part: 1 (line 3)\n"),
                  std::string::npos);
    }
    // Not after the day's last hour: a zero time, dropped, and no crossing.
    const CheckReport early = check("10 1 2 3 4 5 6\n0 1 2 3 4 5 6\n10.0002777778 1 2 3 4 5 6\n");
    EXPECT_EQ(early.zeroTimes.lines, std::vector<std::uint64_t>{2});
    EXPECT_EQ(early.midnightSamples.count, 0u);
    EXPECT_EQ(early.time.midnight.count, 0u);
}

// Beyond the 512 characters after the seventh number trelvo reads on within
// the line: what it takes from there is no sample of the cleaned text.
TEST(NavCheck, ALineCutAtTheRestLimit) {
    CleanedParts cleaned;
    const CheckReport report =
        check("1 1 2 3 4 5 6" + std::string(600, ' ') + "7\n2 1 2 3 4 5 6\n3 1 2 3 4 5 6\n", &cleaned);
    EXPECT_EQ(report.records, 3u); // trelvo's second record comes from the 7 and line 2
    EXPECT_EQ(report.samples, 3u);
    EXPECT_EQ(report.cutRests.lines, std::vector<std::uint64_t>{1});
    EXPECT_EQ(report.shortLines.count, 0u);
    ASSERT_EQ(cleaned.parts.size(), 1u);
    EXPECT_EQ(cleaned.parts[0], "1 1 2 3 4 5 6\n2 1 2 3 4 5 6\n3 1 2 3 4 5 6\n");
}

TEST(NavCheck, AFailedReadOrWriteFailsTheCheck) {
    MemorySource failing{"1 1 2 3 4 5 6\n2 1 2", 1 << 20, true};
    const CheckReport read = checkNavText(failing.source());
    EXPECT_EQ(read.readError, EIO);
    EXPECT_EQ(read.readErrorLine, 2u);
    EXPECT_EQ(verdictOf(read), Verdict::Failed);
    // After a malformed line too: the loop reads on, and a read that fails
    // later shows.
    const std::string afterBadLine = "x\n" + std::string(200, '\n') + "1 1 2 3 4 5 6\n2 1 2";
    MemorySource failingLater{afterBadLine, 16, true};
    const CheckReport later = checkNavText(failingLater.source());
    EXPECT_EQ(later.readError, EIO);
    EXPECT_EQ(later.readErrorLine, 203u);
    // And a read that fails while the malformed number's text is read on
    // to quote it: the text is not whole, whatever follows the number.
    MemorySource failingSoon{"x\n1 1 2 3 4 5 6\n2 1 2", 1 << 20, true};
    const CheckReport soon = checkNavText(failingSoon.source());
    EXPECT_EQ(soon.readError, EIO);
    EXPECT_EQ(verdictOf(soon), Verdict::Failed);

    CleanedParts full;
    full.room = 20;
    const CheckReport written = check("1 1 2 3 4 5 6\n2 1 2 3 4 5 6\n3 1 2 3 4 5 6\n", &full);
    EXPECT_EQ(written.writeError, ENOSPC);
    EXPECT_EQ(written.samples, 3u); // the check goes on to the end
    EXPECT_EQ(verdictOf(written), Verdict::Failed);

    CleanedParts refused;
    refused.failPart = 1;
    const CheckReport second = check("23.9 1 2 3 4 5 6\n0.1 1 2 3 4 5 6\n", &refused);
    EXPECT_EQ(second.writeError, EACCES);
}

TEST(NavCheck, TheJsonLineHasEveryKeyEvenWhenThereIsNothing) {
    EXPECT_EQ(jsonLine(check(""), "e\"mpty"),
              "{\"file\":\"e\\\"mpty\",\"verdict\":\"findings\",\"samples\":0,\"records\":0,\"trelvo_"
              "completes\":true,"
              "\"span_line\":\"24 036_ 0 0-36\",\"stop_line\":null,\"stop_reason\":null,\"first_time\":null,"
              "\"last_time\":null,\"median_interval_us\":0,\"gaps\":0,\"missing_us\":0,\"longest_gap_us\":0,"
              "\"backward_steps\":0,\"repeated_times\":0,\"midnight_crossings\":0,\"midnight_lines\":[],"
              "\"malformed_lines\":0,\"header_lines\":0,\"comment_lines\":0,\"multi_line_samples\":0,"
              "\"short_lines\":0,\"long_lines\":0,\"cut_lines\":0,\"zero_times\":0,\"midnight_samples\":[],"
              "\"partial_end_line\":null,"
              "\"not_text_line\":null,\"first_bad_line\":null,\"parts\":0,\"error\":null}\n");
}

// The cleaned text of random lines: every line that trelvo converts alone
// gives its record, in order, and no other line gives one; where the text
// is clean, that is trelvo's own conversion of it.
// The kernel takes lines with a rest, an eighth word or letters joined to
// the seventh number (ending in a letter or a digit): the checker still
// reports each and leaves the rest out of the cleaned text.
TEST(NavCheck, ARestIsFoundOnTheKernelsLinesToo) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "10." + std::to_string(10 + i) + " 1 2 3 4 5 6" +
                (i == 10   ? "abc7"
                 : i == 20 ? "abc"
                 : i == 30 ? " 8"
                           : "") +
                "\n";
    }
    CleanedParts cleaned;
    const CheckReport report = check(text, &cleaned);
    EXPECT_EQ(report.longLines.lines, (std::vector<std::uint64_t>{11, 21, 31}));
    ASSERT_EQ(cleaned.parts.size(), 1u);
    EXPECT_EQ(cleaned.parts[0].find("abc"), std::string::npos);
    EXPECT_EQ(cleaned.parts[0].find(" 6 8"), std::string::npos);
    EXPECT_EQ(report.samples, 40u);
}

// The rest of a kernel's line is read sixteen bytes at a time, back from
// its line feed: each byte value, at either end of rests of each length up
// to beyond two loads, is a word or a control byte there as the reader tells
// it in the first line of a text, which is the reader's. The line after the
// first is short enough that no load reaches back from it: the bytes one
// at a time.
TEST(NavCheck, EachByteOfAKernelLinesRestIsToldAsTheReaderTellsIt) {
    const std::string plain = "1 1 2 3 4 5 6\n";
    const auto withRest = [](char byte, std::size_t length, std::size_t at) {
        std::string rest(length, ' ');
        rest[at] = byte;
        return "1 1 2 3 4 5 6" + rest + "\n";
    };
    struct Place {
        std::size_t length;
        std::size_t at;
    };
    std::vector<Place> places;
    for (const std::size_t length : {2u, 3u, 15u, 16u, 17u, 18u, 40u}) {
        places.push_back({length, 1});
        places.push_back({length, length - 1});
    }
    // Small buffers: a check for each byte and place.
    constexpr std::size_t kCapacity = 4096;
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        if (byte == '\n') {
            continue;
        }
        SCOPED_TRACE(value);
        const CheckReport byReader = check(withRest(byte, 2, 1) + plain, nullptr, 1 << 20, kCapacity);
        const bool word = byReader.longLines.count == 1;
        const bool control = byReader.notText == 1;
        std::string text = plain;
        for (const Place& place : places) {
            text += withRest(byte, place.length, place.at);
        }
        const CheckReport report = check(text + plain, nullptr, 1 << 20, kCapacity);
        EXPECT_EQ(report.longLines.count, word ? places.size() : 0u);
        EXPECT_EQ(report.notText, control ? 2u : 0u);
        // Only the first control byte is named: each place in a text of its own.
        for (const Place& place : places) {
            if (control) {
                const CheckReport alone =
                    check(plain + plain + withRest(byte, place.length, place.at) + plain, nullptr, 1 << 20,
                          kCapacity);
                EXPECT_EQ(alone.notText, 3u) << place.length << " " << place.at;
            }
        }
    }
}

TEST(NavCheck, TheCleanedTextConvertsToTheRecordsOfEveryWholeLine) {
    LineMaker maker(20261216, false);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        std::vector<unsigned char> expected;
        for (int i = 0; i < 200; ++i) {
            text += maker.line(); // now and then two lines: one sample with a line feed inside
        }
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
            const std::vector<unsigned char> alone = recordsOf(std::string_view(text).substr(at, end - at));
            expected.insert(expected.end(), alone.begin(), alone.end());
            at = end;
        }
        CleanedParts cleaned;
        const CheckReport report = check(text, &cleaned, 1 + static_cast<std::size_t>(round) * 97);
        std::string all;
        for (const std::string& part : cleaned.parts) {
            all += part;
        }
        ASSERT_EQ(recordsOf(all), expected);
        if (report.completes && report.multiLine.count == 0 && report.cutRests.count == 0) {
            EXPECT_EQ(recordsOf(text), expected);
        }
    }
}

// Random texts of every kind of line the checker tells apart: lines near
// the common form with one fault each (LineMaker), headers, comments,
// control bytes, rests at the reader's limit, and no line feed at the end.
std::string randomText(std::mt19937_64& random, LineMaker& maker, int lines) {
    const auto pick = [&random](unsigned count) { return static_cast<unsigned>(random() % count); };
    std::string text;
    for (int i = 0; i < lines; ++i) {
        switch (pick(40)) {
        case 0:
            text += pick(2) == 0 ? "time lat lon alt\n" : "\"t\" 'x'\n";
            break;
        case 1:
            text += pick(2) == 0 ? "# note\n" : "// note 1 2 3\n";
            break;
        case 2: // a control byte where a number should be, or in a rest
            text += pick(2) == 0 ? "1 2 \x01 3\n" : "5 1 2 3 4 5 6 \x1f\n";
            break;
        case 3: // a rest beyond the reader's limit, with numbers after it
            text += "7 1 2 3 4 5 6" + std::string(kRestOfLineLimit - 3 + pick(8), pick(2) == 0 ? ' ' : 'r') +
                    (pick(2) == 0 ? "8 9\n" : "1 2 3 4 5 6 7\n");
            break;
        case 4: // huge times, which no record's seconds hold
            text += pick(2) == 0 ? "1e300 1 2 3 4 5 6\n" : "-700000.123456 1 2 3 4 5 6\n";
            break;
        default:
            text += maker.line();
            break;
        }
    }
    if (pick(4) == 0) {
        text += "9 1 2";
    }
    return text;
}

// The checker tells trelvo's run as convert() makes it, and the whole
// report and cleaned text are the same whatever the size of the reads and
// whichever line kernel reads the common lines, or none.
TEST(NavCheck, ItsAccountIsTrelvosRunAndItsReportTheSameWhateverTheReadsAndTheKernel) {
    std::vector<const LineKernel*> kernels{nullptr};
    for (const LineKernel* kernel : lineKernels()) {
        if (lineKernelRuns(*kernel)) {
            kernels.push_back(kernel);
        }
    }
    std::mt19937_64 random(20261217);
    LineMaker maker(20261217);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random, maker, 1 + static_cast<int>(random() % 120));
        SCOPED_TRACE(text);
        CleanedParts whole;
        const CheckReport report = check(text, &whole);
        ASSERT_EQ(accountOf(report), convertedAccount(text, std::size_t{1} << 20));
        const std::size_t chunk = 1 + random() % 97;
        const std::size_t capacity = kMinimumInputCapacity << (round % 6);
        ASSERT_EQ(accountOf(report), convertedAccount(text, chunk, capacity));
        for (const LineKernel* kernel : kernels) {
            SCOPED_TRACE(kernel == nullptr ? std::string("no kernel") : std::string(kernel->name));
            CleanedParts piecewise;
            MemorySource source{text, chunk};
            const CleanedSink sink = piecewise.sink();
            const CheckReport read =
                checkNavTextWithKernel(source.source(), kernel, &sink, nullptr, capacity);
            ASSERT_EQ(jsonLine(read, "f"), jsonLine(report, "f")) << chunk;
            ASSERT_EQ(reportText(read, "f"), reportText(report, "f")) << chunk;
            ASSERT_EQ(piecewise.parts, whole.parts) << chunk;
        }
    }
}

// A line whose rest the reader cuts at its limit goes on in a leftover that
// the reader takes as the start of the next sample: the leftover is part of
// that line, not a line of its own, in every list and in the cleaned text.
TEST(NavCheck, ACutLinesLeftoverIsPartOfThatLine) {
    const std::string rest(kRestOfLineLimit, ' ');
    // Two numbers in the leftover, then a fault on the next line.
    CheckReport report = check("1 1 2 3 4 5 6" + rest + "8 9\nx 1 2 3 4 5 6\n");
    EXPECT_EQ(report.shortLines.count, 0u);
    EXPECT_EQ(report.malformedCount, 1u);
    // A malformed last line without a line feed is no partial sample.
    report = check("1 1 2 3 4 5 6\n2 x");
    EXPECT_EQ(report.partialEnd, 0u);
    EXPECT_EQ(report.malformedCount, 1u);
    // A sample cut short by the end after the leftover: its first line is the
    // next one.
    report = check("1 1 2 3 4 5 6" + rest + "8\n3 4");
    EXPECT_EQ(report.partialEnd, 2u);
    // A whole sample within the leftover of a sample's last line is no
    // sample of the cleaned text.
    CleanedParts cleaned;
    report = check("1 2\n3 4 5 6 7" + rest + "9 9 9 9 9 9 9\n", &cleaned);
    EXPECT_EQ(report.samples, 0u);
    ASSERT_EQ(cleaned.parts.size(), 1u);
    EXPECT_EQ(cleaned.parts[0], "");
}

// A sample that runs over two lines and whose rest the reader cuts: its
// last line, alone, is a whole sample when its seventh number lies within
// what the reader kept, and the cleaned text keeps it.
TEST(NavCheck, TheLastLineOfACutSampleIsKeptWhenItIsWhole) {
    CleanedParts cleaned;
    const CheckReport report =
        check("1 2\n3 4 5 6 7 8 9" + std::string(kRestOfLineLimit - 2, 'x') + "\n5 1 2 3 4 5 6\n", &cleaned);
    EXPECT_EQ(report.samples, 2u);
    EXPECT_EQ(report.cutRests.lines, std::vector<std::uint64_t>{2});
    EXPECT_EQ(report.longLines.lines, std::vector<std::uint64_t>{2});
    ASSERT_EQ(cleaned.parts.size(), 1u);
    EXPECT_EQ(cleaned.parts[0], "3 4 5 6 7 8 9\n5 1 2 3 4 5 6\n");
}

// Times beyond what a record's seconds hold: the time line is the same
// whether the kernel or the reader read them, so whatever the reads.
TEST(NavCheck, HugeTimesMakeOneTimeLineWhateverTheReads) {
    struct HugeCase {
        std::string_view text;
        std::string_view brief;
    };
    const HugeCase cases[] = {
        // Held at +-4e18 us: one step back and one forward, no gap.
        {"1e300 1 2 3 4 5 6\n-1e300 1 2 3 4 5 6\n1e300 1 2 3 4 5 6\n",
         "f: findings, samples 3, 1111111111:06:40.000000 to 1111111111:06:40.000000, rate 1.25e-13 Hz, gaps "
         "0 "
         "(0.000000 s), backward 1, midnight none, first bad line none\n"},
        {"700000.123456 1 2 3 4 5 6\n700000.123457 1 2 3 4 5 6\n700000.123458 1 2 3 4 5 6\n",
         "f: ok, samples 3, 700000:07:24.441600 to 700000:07:24.448800, rate 277.778 Hz, gaps 0 (0.000000 "
         "s), "
         "backward 0, midnight none, first bad line none\n"},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{30}, std::size_t{3}}) {
            EXPECT_EQ(briefLine(check(c.text, nullptr, chunk), "f"), c.brief);
        }
    }
}

// A NUL or control byte (below 0x20 but white space, and 0x7F) is reported
// wherever it stands; checking stops only where it stands for a number.
TEST(NavCheck, AControlByteIsReportedWhereverItStands) {
    struct ControlCase {
        std::string_view name;
        std::string_view text;
        std::uint64_t line;
        bool stops;
    };
    const ControlCase cases[] = {
        {"for a number", "1 1 2 3 4 5 6\n\x1f 1 2\n3 1 2 3 4 5 6\n", 2, true},
        {"DEL for a number", "1 1 2 3 4 5 6\n2 \x7f\n3 1 2 3 4 5 6\n", 2, true},
        {"in a rest", "1 1 2 3 4 5 6 \x01\n2 1 2 3 4 5 6\n", 1, false},
        {"in a rest the reader reads", "1 1 2\n3 4 5 6 \x02\n2 1 2 3 4 5 6\n", 2, false},
        {"after a header's word", "time lat\x01\n1 1 2 3 4 5 6\n", 1, false},
        {"after a malformed number", "1 1 2 3 4 5 6\n2 x 3 \x1f\n3 1 2 3 4 5 6\n", 2, false},
        {"in two rests: the first named", "1 1 2 3 4 5 6 \x01\n2 1 2 3 4 5 6 \x02\n", 1, false},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckReport report = check(c.text);
        EXPECT_EQ(report.notText, c.line);
        EXPECT_EQ(report.notTextStops, c.stops);
        EXPECT_EQ(reportText(report, "f").find("checked no further") != std::string::npos, c.stops);
        EXPECT_EQ(verdictOf(report), Verdict::Findings);
    }
}

// What a line that trelvo stops at is: a comment (#, %, ; or //), a header
// (a word before the first sample and before any malformed line), or
// malformed.
TEST(NavCheck, ALineTrelvoStopsAtIsACommentAHeaderOrMalformed) {
    struct StopCase {
        std::string_view text;
        std::uint64_t comments;
        std::uint64_t headers;
        std::uint64_t malformed;
    };
    const StopCase cases[] = {
        {"# a\n% b\n; c\n// d\n1 1 2 3 4 5 6\n", 4, 0, 0},
        {"/ d\n1 1 2 3 4 5 6\n", 0, 0, 1},
        {"time lat\n'x'\n1 1 2 3 4 5 6\n", 0, 2, 0},
        {"1 x\ntime lat\n1 1 2 3 4 5 6\n", 0, 0, 2},
        {"1 1 2 3 4 5 6\ntime lat\n", 0, 0, 1},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CheckReport report = check(c.text);
        EXPECT_EQ(report.comments.count, c.comments);
        EXPECT_EQ(report.headers.count, c.headers);
        EXPECT_EQ(report.malformedCount, c.malformed);
    }
}

// The time line's findings as the report keeps them: of equal gaps the
// earliest is the longest, the first time crosses no midnight, a negative
// time keeps its sign, and what absurd gaps miss is held within 64 bits.
TEST(NavCheck, TheTimeLinesFindingsAsTheReportKeepsThem) {
    CheckReport report = check("1 1 2 3 4 5 6\n1.001 1 2 3 4 5 6\n1.002 1 2 3 4 5 6\n1.010 1 2 3 4 5 6\n"
                               "1.011 1 2 3 4 5 6\n1.019 1 2 3 4 5 6\n");
    EXPECT_EQ(report.time.gaps, 2u);
    EXPECT_EQ(report.time.longestGapLine, 4u);

    report = check("-23.5 1 2 3 4 5 6\n-23.4 1 2 3 4 5 6\n");
    EXPECT_EQ(report.time.midnight.count, 0u);
    EXPECT_EQ(clockText(report.time.first), "-23:30:00.000000");
    EXPECT_EQ(clockText(-1), "-00:00:00.000001");

    report = check("1 1 2 3 4 5 6\n1.0001 1 2 3 4 5 6\n1.0002 1 2 3 4 5 6\n1.0003 1 2 3 4 5 6\n"
                   "1.0004 1 2 3 4 5 6\n-1e300 1 2 3 4 5 6\n1e300 1 2 3 4 5 6\n-1e300 1 2 3 4 5 6\n"
                   "1e300 1 2 3 4 5 6\n");
    EXPECT_EQ(report.time.gaps, 2u);
    EXPECT_EQ(report.time.missing, 9'000'000'000'000'000'000);
}

} // namespace

namespace {

// The cleaned text's parts are named from OUT: "+n" before the extension of
// its last component, none for a dot file's name or a folder's dot.
TEST(NavCheck, PartsOfTheCleanedTextAreNamedFromTheFirst) {
    const struct {
        const char* path;
        std::size_t part;
        const char* name;
    } cases[] = {
        {"leg.nav", 0, "leg.nav"},
        {"leg.nav", 1, "leg+1.nav"},
        {"leg", 2, "leg+2"},
        {".hidden", 1, ".hidden+1"},
        {"day.d/leg", 1, "day.d/leg+1"},
        {"day.d\\leg.txt", 3, "day.d\\leg+3.txt"},
        {"a.b.nav", 1, "a.b+1.nav"},
        {"dir/.nav", 1, "dir/.nav+1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(partPath(c.path, c.part), c.name) << c.path << " part " << c.part;
    }
}

} // namespace
