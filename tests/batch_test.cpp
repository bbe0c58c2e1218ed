/*
 * Checks the batch converter's parts in memory: the conversion of damaged texts, the report lines
 * and their totals, the manifest, and the reading of paths and day operands. For conversions, the
 * expected bytes come from convert(), given just the lines that should survive, a part per day.
 * convertText() runs convertWholeSamples() on the damaged text itself, and the two byte strings
 * must be equal. A wrong expectation can therefore come from partRecords(), which has to make up
 * the one record that convert() will not write. The report and manifest tests mostly write a
 * summary as text, read it back and compare.
 */
#include "batch/batch_manifest.hpp"
#include "batch/batch_report.hpp"
#include "batch/batch_run.hpp"
#include "batch/file_conversion.hpp"
#include "batch/whole_number.hpp"

#include "check/nav_check.hpp"
#include "core/conversion.hpp"
#include "core/time_span.hpp"
#include "line_maker.hpp"
#include "memory_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// trelvo's records of a text, to its first stop.
Bytes trelvoRecords(std::string_view text, std::int32_t day) {
    MemorySource source{text};
    NavInput input(source.source());
    MemorySink sink;
    // The capacity is a whole number of records, 64 of them.
    OutputBuffer output(sink.sink(), std::size_t{64} * kAttitudeRecordSize);
    TimeSpan span;
    (void)convert(input, output, day, span);
    // The bytes are taken while output is still in scope, so convert() itself must have passed on
    // the last records; a flush in a destructor would come too late.
    return sink.bytes;
}

// trelvo's records of a day's part, whose first line may be the 00:00:00
// sample that begins the day: trelvo drops it (a zero time), and it is kept
// as the day's first record, seconds and microseconds zero.
Bytes partRecords(std::string_view part, std::int32_t day) {
    // Without a line feed, find() gives npos, and npos + 1 wraps to 0: first is then empty and the
    // part gets the plain conversion. An empty part goes the same way.
    const std::string_view first = part.substr(0, part.find('\n') + 1);
    const std::size_t space = first.find_first_of(" \t");
    Bytes records = trelvoRecords(part, day);
    // If the first line gives a record by itself, nothing was dropped, and adding one would count
    // that sample twice.
    if (first.empty() || space == std::string_view::npos || !trelvoRecords(first, day).empty()) {
        return records;
    }
    // The time is replaced by 1 so that convert() accepts the line: "0 1 2 3 4 5 6" becomes "1 1 2
    // 3 4 5 6". The day and the six values stay as they were, so the time alone needs mending
    // afterwards.
    Bytes midnight = trelvoRecords("1" + std::string(first.substr(space)), day);
    if (midnight.size() != kAttitudeRecordSize) {
        return records; // not a sample
    }
    // Bytes 0 to 3 hold the day and must stay; the eight after them still tell one o'clock, from
    // the 1 put in above.
    std::fill(midnight.begin() + 4, midnight.begin() + 12, 0); // seconds and microseconds
    // records lacks the first line, so the made record goes in front without a duplicate.
    midnight.insert(midnight.end(), records.begin(), records.end());
    return midnight;
}

// Order matters: the parts must come in the order of their days, as the converter writes them in
// one pass.
Bytes joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One run seen three ways, so that a test can hold the counts of the summary against the bytes
// written.
struct Converted {
    Bytes records;
    FileConversion conversion;
    FileSummary summary;
};

// chunk limits how much one read hands over. The default is larger than the texts used here, so a
// test that wants lines cut between reads must pass a small one. The summary's name is fixed as
// a.nav, which the report tests expect in their lines.
Converted convertText(std::string_view text, std::int32_t day, std::size_t chunk = 1 << 20) {
    MemorySource source{text, chunk};
    MemorySink sink;
    Converted out;
    out.conversion = convertWholeSamples(source.source(), sink.sink(), day);
    out.records = sink.bytes;
    out.summary = summaryOf("a.nav", out.conversion);
    return out;
}

// Each text of the table against trelvo's records of the lines that should
// be kept, each part with its day.
struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> keptParts; // the kept lines, a part per day
    Verdict verdict;
    // Counted from 1 in the damaged text. The list may be empty although the verdict is Findings,
    // since a dropout, a restart or words after the seventh number cost no line.
    std::vector<std::uint64_t> leftOut; // the lines left out, as listed
};

// The times are in hours, and 1/3600 is 0.0002777778, so these four samples are one second apart.
// Altitude and heading differ too, which makes a lost or swapped record show in the bytes.
const std::string kA = "10.0 52.1 13.0 3000 1.0 0.5 80.0\n";
const std::string kB = "10.0002777778 52.1 13.0 3001 1.0 0.5 80.1\n";
const std::string kC = "10.0005555556 52.1 13.0 3002 1.0 0.5 80.2\n";
const std::string kD = "10.0008333333 52.1 13.0 3003 1.0 0.5 80.3\n";

// In the dropout, the times are 0, 1, 5 and 6 seconds after ten o'clock: the hole is a finding,
// but all four records stay. The binary text gives its length, 7, because it begins with zero
// bytes and would otherwise end at the first. A text with no samples has one empty part.
const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {"clean", kA + kB + kC + kD, {kA + kB + kC + kD}, Verdict::Ok, {}},
        {"a nan",
         kA + "10.0002777778 nan 13.0 3001 1.0 0.5 80.1\n" + kC + kD,
         {kA + kC + kD},
         Verdict::Findings,
         {2}},
        {"a cut line", kA + "10.0002777778 52.1 13.0\n" + kC + kD, {kA + kC + kD}, Verdict::Findings, {2}},
        {"a header",
         "time lat lon alt roll pitch heading\n" + kA + kB + kC,
         {kA + kB + kC},
         Verdict::Findings,
         {1}},
        {"comments", "# leg 1\n" + kA + kB + "; note\n" + kC, {kA + kB + kC}, Verdict::Findings, {1, 4}},
        {"a comma decimal",
         kA + "10,0002777778 52,1 13,0 3001 1,0 0,5 80,1\n" + kC,
         {kA + kC},
         Verdict::Findings,
         {2}},
        {"a dropout",
         kA + kB + "10.0013888889 52.1 13.0 3005 1.0 0.5 80.5\n" +
             "10.0016666667 52.1 13.0 3006 1.0 0.5 80.6\n",
         {kA + kB + "10.0013888889 52.1 13.0 3005 1.0 0.5 80.5\n" +
          "10.0016666667 52.1 13.0 3006 1.0 0.5 80.6\n"},
         Verdict::Findings,
         {}},
        {"a restart", kA + kB + kC + kA + kB, {kA + kB + kC + kA + kB}, Verdict::Findings, {}},
        {"words after a seventh number, not kept",
         kA + "10.0002777778 52.1 13.0 3001 1.0 0.5 80.1 spare\n" + kC,
         {kA + kB + kC},
         Verdict::Findings,
         {}},
        // The 00:00:00 sample, which trelvo drops, is the next day's first record.
        {"a midnight crossing with its 00:00:00 sample",
         "23.999444444 1 2 3 4 5 6\n23.999722222 1 2 3 4 5 6\n0 1 2 3 4 5 6\n0.000277778 1 2 3 4 5 6\n",
         {"23.999444444 1 2 3 4 5 6\n23.999722222 1 2 3 4 5 6\n", "0 1 2 3 4 5 6\n0.000277778 1 2 3 4 5 6\n"},
         Verdict::Ok,
         {}},
        {"CR LF",
         "10.0 1 2 3 4 5 6\r\n10.0002777778 1 2 3 4 5 6\r\n",
         {"10.0 1 2 3 4 5 6\n10.0002777778 1 2 3 4 5 6\n"},
         Verdict::Ok,
         {}},
        {"an empty file", "", {""}, Verdict::Findings, {}},
        {"binary bytes", std::string("\0\0\0\x01\x02\xff\x10", 7) + "\n", {""}, Verdict::Findings, {1}},
    };
    return table;
}

TEST(FileConversion, KeepsTheRecordsOfEveryWholeSampleWithItsDay) {
    for (const Case& c : cases()) {
        // Seven bytes are fewer than a sample line, and fewer than a time such as 10.0002777778,
        // so lines and numbers are cut between reads and must be joined again.
        for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(chunk));
            const Converted got = convertText(c.text, 349, chunk);
            std::vector<Bytes> parts;
            for (std::size_t i = 0; i < c.keptParts.size(); ++i) {
                // The second part, after midnight, is expected with day 350.
                parts.push_back(partRecords(c.keptParts[i], 349 + static_cast<std::int32_t>(i)));
            }
            EXPECT_EQ(got.records, joined(parts));
            EXPECT_EQ(got.summary.records * kAttitudeRecordSize, got.records.size());
            EXPECT_EQ(got.summary.verdict, c.verdict);
            std::vector<std::uint64_t> leftOut;
            for (const LeftOutLine& line : got.summary.firstLeftOut) {
                leftOut.push_back(line.line);
            }
            EXPECT_EQ(leftOut, c.leftOut);
            // A text without records spans no day, though its table row still has one empty part.
            EXPECT_EQ(got.summary.days, got.summary.records == 0 ? 0 : c.keptParts.size());
        }
    }
}

TEST(FileConversion, AnOkTextGivesTrelvosBytes) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        // Steps of 1/7200 hour are half a second, so 5000 samples run from 10.0 to about 10.694
        // and stay within one day. No midnight sample can then make the two converters differ.
        text += std::to_string(10 + i / 7200.0) + " 52.1 13.0 3000 1.0 0.5 " + std::to_string(i % 360) + "\n";
    }
    const Converted got = convertText(text, -7);
    EXPECT_EQ(got.summary.verdict, Verdict::Ok);
    EXPECT_EQ(got.records, trelvoRecords(text, -7));
}

// The cleaned text's parts, in memory.
struct CleanedParts {
    std::vector<std::string> parts;
    // The sink keeps a pointer to this object, which must stay in place and alive while the
    // checker uses it.
    CleanedSink sink() { return {&CleanedParts::start, &CleanedParts::write, this}; }
    static int start(void* context, std::size_t) {
        static_cast<CleanedParts*>(context)->parts.emplace_back();
        return 0;
    }
    // Appends to the newest part, so start() must have run first: back() of an empty vector is
    // undefined.
    static int write(void* context, std::string_view bytes) {
        static_cast<CleanedParts*>(context)->parts.back() += bytes;
        return 0;
    }
};

// For texts with faults of every kind: the records are trelvo's of the
// checker's cleaned parts, each with its day, and the 00:00:00 sample that
// begins a part.
TEST(FileConversion, EqualsTrelvoOnTheCleanedParts) {
    // The seed fixes the text, and the trace names it, so a failing case can be made again.
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        LineMaker maker(seed, false);
        std::string text;
        for (int i = 0; i < 300; ++i) {
            text += maker.line();
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        CleanedParts cleaned;
        const CleanedSink sink = cleaned.sink();
        MemorySource source{text};
        (void)checkNavText(source.source(), &sink);
        std::vector<Bytes> parts;
        for (std::size_t i = 0; i < cleaned.parts.size(); ++i) {
            // The first part has no midnight before it, so a zero time that opens the whole text
            // is expected to be dropped. Later parts may open with the sample that begins their
            // day, and need partRecords().
            parts.push_back(i == 0 ? trelvoRecords(cleaned.parts[i], 20)
                                   : partRecords(cleaned.parts[i], 20 + static_cast<std::int32_t>(i)));
        }
        // Reads go from 1 to 97 bytes: seed 96 gives 97, and seed 97 gives 1.
        const Converted got = convertText(text, 20, 1 + seed % 97);
        ASSERT_EQ(got.records, joined(parts));
    }
}

TEST(FileConversion, AFailedWriteIsTheFilesFailure) {
    const std::string text = kA + kB;
    MemorySource source{text};
    MemorySink sink;
    // The two samples need two records of 172 bytes, so the sink is full before the first is
    // complete.
    sink.room = 100;
    const FileConversion conversion = convertWholeSamples(source.source(), sink.sink(), 1);
    EXPECT_EQ(conversion.report.writeError, ENOSPC);
}

TEST(BatchReport, LinesAndTheirJoin) {
    Converted nan = convertText(kA + "10.0002777778 nan 13.0 3001 1.0 0.5 80.1\n" + kC, 349);
    EXPECT_EQ(fileLine(nan.summary),
              "a.nav: findings, 2 records, 1 line left out (2: not a number: \"nan\"), day 349\n");
    const Converted clean = convertText(kA + kB, 349);
    EXPECT_EQ(fileLine(clean.summary), "a.nav: ok, 2 records, day 349\n");
    BatchTotals totals;
    addToTotals(totals, clean.summary);
    addToTotals(totals, nan.summary);
    EXPECT_EQ(
        totalsLine(totals),
        "trelvo-batch: 2 files: 1 ok, 1 findings, 0 failed, 0 up to date; 4 records, 1 line left out\n");
    // One file with findings is enough to set the status of the batch.
    EXPECT_EQ(totals.status, kStatusFindings);
    // The JSON lines of two runs give the same totals.
    BatchTotals joinedTotals;
    EXPECT_TRUE(addJsonLine(joinedTotals, fileJson(clean.summary)));
    // Were the quotes written unescaped, the name would end early and bring in a verdict of ok
    // ahead of the true one, and the totals would no longer agree.
    nan.summary.name = "x\",\"verdict\":\"ok"; // a name cannot pass for a key
    EXPECT_TRUE(addJsonLine(joinedTotals, fileJson(nan.summary)));
    // A refused line must leave the totals untouched: the comparison below comes after both
    // refusals.
    EXPECT_FALSE(addJsonLine(joinedTotals, "{\"files\":2}"));
    std::string unsure = fileJson(clean.summary);
    const std::string_view skipped = "\"skipped\":false";
    // A 0 is not accepted for false. If the key were ever spelled otherwise, find() would give
    // npos and replace() would throw, so the test cannot pass on an unchanged line.
    unsure.replace(unsure.find(skipped), skipped.size(), "\"skipped\":0");
    EXPECT_FALSE(addJsonLine(joinedTotals, unsure));
    EXPECT_EQ(totalsLine(joinedTotals), totalsLine(totals));
    EXPECT_EQ(joinedTotals.status, totals.status);
}

// The JSON lines of a file of --report: a line ending in CR LF and an empty
// line pass, and the lines that are not one are told by their numbers.
TEST(BatchReport, JsonLinesOfAFile) {
    FileSummary ok;
    ok.name = "a.nav";
    ok.verdict = Verdict::Ok;
    ok.records = 5;
    FileSummary findings = ok;
    findings.verdict = Verdict::Findings;
    findings.leftOut = 2;
    std::string jsonOk = fileJson(ok);
    // The carriage return goes in just before the line feed that ends the JSON line.
    jsonOk.insert(jsonOk.size() - 1, "\r");
    const std::string text = jsonOk + "\n" + "{\"files\":2}\n" + fileJson(findings) + "not json";
    BatchTotals totals;
    EXPECT_EQ(addJsonLines(totals, text), (std::vector<std::uint64_t>{3, 5}));
    EXPECT_EQ(totals.files, 2U);
    EXPECT_EQ(totals.records, 10U);
    EXPECT_EQ(totals.leftOut, 2U);
    EXPECT_EQ(totals.status, kStatusFindings);
    BatchTotals none;
    EXPECT_TRUE(addJsonLines(none, "").empty());
    EXPECT_EQ(none.files, 0U);
}

// Both slashes part folders on every platform. An output folder gets a slash only if it does not
// end in one, and the text's own folders are then dropped.
TEST(BatchRun, OutputPathOfAText) {
    const struct {
        std::string_view text;
        std::string outDir;
        std::string output;
    } cases[] = {
        {"day.nav", "", "day.bin"},
        {"a/b/day.nav", "", "a/b/day.bin"},
        {"a/day.tar.nav", "", "a/day.tar.bin"}, // the last extension only
        {"a.d/day", "", "a.d/day.bin"},         // a folder's dot is not the name's
        {"a/.hidden", "", "a/.hidden.bin"},     // a name that starts with its only dot keeps it
        {"a/.x.nav", "", "a/.x.bin"},
        {"a\\b\\day.nav", "", "a\\b\\day.bin"},
        {"a/day.nav", "out", "out/day.bin"},
        {"a/day.nav", "out/", "out/day.bin"},
        {"a\\day.nav", "out\\", "out\\day.bin"},
        {"day.", "", "day.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputPath(c.text, c.outDir), c.output) << c.text << " in '" << c.outDir << "'";
    }
    EXPECT_EQ(nameStart("a/b\\c"), 4U);
    EXPECT_EQ(nameStart("c"), 0U);
}

// The seven counts all differ, so two fields swapped in writing or reading would show.
TEST(BatchManifest, TextAndBack) {
    FileSummary summary;
    summary.verdict = Verdict::Findings;
    summary.records = 7;
    summary.leftOut = 1;
    summary.days = 2;
    summary.gaps = 3;
    summary.stepsBack = 4;
    summary.repeated = 5;
    summary.longLines = 6;
    Manifest manifest;
    manifest.entries["b.bin"] = manifestEntry("in/b.nav", {1204, -5}, -3, 1204, summary);
    summary.verdict = Verdict::Ok;
    // The numbers need not fit together: 172 bytes beside 7 records pass through unchanged. The
    // name has a space, which is harmless because tabs part the fields.
    manifest.entries["a.bin"] = manifestEntry("in/a b.nav", {10, 1700000000123}, 349, 172, summary);
    const std::string text = manifestText(manifest);
    // b.bin was entered first, yet a.bin leads: the lines are in the order of the output names.
    EXPECT_EQ(text, "a.bin\tin/a b.nav\t10\t1700000000123\t349\t172\tok\t7\t1\t2\t3\t4\t5\t6\n"
                    "b.bin\tin/b.nav\t1204\t-5\t-3\t1204\tfindings\t7\t1\t2\t3\t4\t5\t6\n");
    EXPECT_EQ(manifestFromText(text).entries, manifest.entries);
    // A skipped file's line tells the counts as then.
    const FileSummary skipped = summaryOf("in/b.nav", manifest.entries["b.bin"]);
    EXPECT_TRUE(skipped.skipped);
    EXPECT_EQ(skipped.verdict, Verdict::Findings);
    EXPECT_EQ(skipped.firstDay, -3);
    // Making an entry from a skipped file's summary gives the same entry, so the counts last
    // through any number of skipped runs.
    EXPECT_EQ(manifestEntry("in/b.nav", {1204, -5}, -3, 1204, skipped), manifest.entries["b.bin"]);
}

// A line that is not one of a manifest is left out, and its file converted
// again; the lines around it stay.
TEST(BatchManifest, LinesThatAreNotOne) {
    const std::string good = "a.bin\ta.nav\t10\t5\t1\t172\tok\t1\t0\t1\t0\t0\t0\t0";
    // Each bad line is for b.bin, so accepting it would make a second entry. 2147483648 is one
    // more than a 32-bit day can hold.
    for (const std::string bad : {
             "b.bin\tb.nav\t10\t5\t1\t172\tok\t1\t0\t1\t0\t0\t0",       // a count short
             "b.bin\tb.nav\t10\t5\t1\t172\tok\t1\t0\t1\t0\t0\t0\t0\t0", // one too many
             "b.bin\tb.nav\t-10\t5\t1\t172\tok\t1\t0\t1\t0\t0\t0\t0",   // a size below zero
             "b.bin\tb.nav\t10\t5\t1x\t172\tok\t1\t0\t1\t0\t0\t0\t0",   // a day that is not a number
             "b.bin\tb.nav\t10\t5\t\t172\tok\t1\t0\t1\t0\t0\t0\t0",     // no day
             "b.bin\tb.nav\t10\t5\t2147483648\t172\tok\t1\t0\t1\t0\t0\t0\t0",
             "",
         }) {
        // The third line is bad as well, its last count being "0x". It names a.bin again and must
        // neither replace nor remove the good entry.
        const Manifest manifest = manifestFromText(good + "\n" + bad + "\n" + good + "x\n");
        EXPECT_EQ(manifest.entries.size(), 1U) << bad;
        EXPECT_EQ(manifest.entries.count("a.bin"), 1U) << bad;
        EXPECT_EQ(manifest.entries.at("a.bin").day, 1) << bad;
    }
    EXPECT_EQ(manifestFromText(good).entries.size(), 1U); // the last line needs no line feed
}

// One sign is allowed, and the whole text must be the number: unlike with strtol, a leading space
// is refused. A day past the 32-bit range is refused, not wrapped.
TEST(BatchRun, DayOperand) {
    const struct {
        std::string_view text;
        bool read;
        std::int32_t day;
    } cases[] = {
        {"349", true, 349},
        {"+7", true, 7},
        {"-3", true, -3},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"++1", false, 0},

        {"1.0", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t day = 0;
        EXPECT_EQ(batchDay(c.text, day), c.read) << c.text;
        // For a refused text, the value left in day is not part of what is tested.
        if (c.read) {
            EXPECT_EQ(day, c.day) << c.text;
        }
    }
}

} // namespace
