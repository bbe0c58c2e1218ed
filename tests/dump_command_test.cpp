// Black-box tests of trelvo-dump: the records shown in each format, the summary, the plot, its
// problems and its command line.

#include "command_harness.hpp"

using namespace command_harness;

namespace {

// trelvo-dump shows what trelvo wrote: the CSV gives the input's values back.
TEST_F(Cli, DumpGivesTheConvertedValuesBack) {
    spit(path("in.nav"),
         "10.5 1 2 3 4 5 6\n12.3456789 0.25 -1.5 99 3.75 100 -0.125\n-1.2345 1e-310 -0 0 7 8 9\n");
    ASSERT_EQ(run({path("in.nav"), path("out.bin"), "45"}).status, 0);
    const Result r = runDump({"--csv", path("out.bin")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10,mended_time\n"
                     "0,45,37800,0,10:30:00.000000,1,2,6,4,5,3925800.000000\n"
                     "1,45,44444,444040,12:20:44.444040,0.25,-1.5,-0.125,3.75,100,3932444.444040\n"
                     "2,45,-4444,-200000,-01:14:04.200000,1e-310,-0,9,7,8,3883555.800000\n");
}

// Files from the command line and standard input, one or several, in each
// format: with several, a first column names the file as the format wants
// it (a CSV field quoted, a JSON string, in the table escaped like a message
// and aligned to the longest name).
TEST_F(Cli, DumpShowsEachFileInEachFormat) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("in.nav"), path("one.bin"), "45"}).status, 0);
    const std::string one = path("one.bin").string();
    const std::string comma = path("a, b.bin").string();
    const std::string control = path("line\nfeed\x1b[31m.bin").string();
    fs::copy_file(one, comma);
    if (!kWindows) { // no Windows name holds a control character
        fs::copy_file(one, control);
    }

    const std::string tableHeader = "  record      day  seconds microseconds            time          slot1"
                                    "          slot2          slot5          slot9         slot10\n";
    const std::string tableLine = "       0       45    37800            0 10:30:00.000000              1"
                                  "              2              6              4              5\n";
    const std::string csvHeader =
        "record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10,mended_time\n";
    const std::string csvLine = "0,45,37800,0,10:30:00.000000,1,2,6,4,5,3925800.000000\n";
    const std::string jsonLine = "\"record\":0,\"day\":45,\"seconds\":37800,\"microseconds\":0,"
                                 "\"time\":\"10:30:00.000000\",\"slot1\":1,\"slot2\":2,\"slot5\":6,"
                                 "\"slot9\":4,\"slot10\":5,\"mended_time\":3925800.000000}\n";
    // The table's file column: left-aligned in the width of its longest entry.
    const auto field = [](const std::string& text, std::size_t width) {
        return text + std::string(width - text.size(), ' ') + ' ';
    };
    const std::string shownControl = path("line\\x0afeed\\x1b[31m.bin").string();
    // A JSON string escapes a Windows path's backslashes.
    const auto json = [](const std::string& text) {
        std::string escapedText;
        for (const char c : text) {
            escapedText += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        return escapedText;
    };

    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    std::vector<Case> cases = {
        {{"-"}, tableHeader + tableLine},
        {{"--csv", "-"}, csvHeader + csvLine},
        {{"--json", "-"}, "{" + jsonLine},
        {{one, comma},
         field("file", comma.size()) + tableHeader + field(one, comma.size()) + tableLine +
             field(comma, comma.size()) + tableLine},
        {{"--csv", one, comma}, "file," + csvHeader + one + "," + csvLine + "\"" + comma + "\"," + csvLine},
        {{"--json", one, comma},
         "{\"file\":\"" + json(one) + "\"," + jsonLine + "{\"file\":\"" + json(comma) + "\"," + jsonLine},
        {{"-", one},
         field("file", one.size()) + tableHeader + field("-", one.size()) + tableLine +
             field(one, one.size()) + tableLine},
    };
    if (!kWindows) {
        cases.push_back({{one, control},
                         field("file", shownControl.size()) + tableHeader + field(one, shownControl.size()) +
                             tableLine + field(shownControl, shownControl.size()) + tableLine});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Standard input is a pipe that holds the same record as one.bin.
        const bool fromStandardInput = std::find(c.args.begin(), c.args.end(), "-") != c.args.end();
        const Result r = runDump(std::vector<Arg>(c.args.begin(), c.args.end()),
                                 fromStandardInput ? stdinPiped(slurp(one)) : Redirect{});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Cli, DumpReportsEveryProblem) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n11 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("in.nav"), path("out.bin"), "1"}).status, 0);
    std::string bytes = slurp(path("out.bin"));
    bytes[172 + 12 + 8 * 2] = 0x40;      // record 1, slot 3
    bytes[172 + 12 + 8 * 19 + 7] = 0x01; // record 1, slot 20
    spit(path("bad.bin"), bytes + "tail");
    Result r = runDump({path("bad.bin")});
    EXPECT_EQ(r.status, 2);
    const std::string name = path("bad.bin").string();
    EXPECT_EQ(r.err, "trelvo-dump: " + name + ": record 1: slot 3 is not zero\n" + "trelvo-dump: " + name +
                         ": record 1: slot 20 is not zero\n" + "trelvo-dump: " + name +
                         ": ends in a partial record of 4 bytes after 2 whole records\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3); // header and both whole records

    spit(path("short.bin"), bytes.substr(0, 172) + "t");
    r = runDump({path("short.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-dump: " + path("short.bin").string() +
                         ": ends in a partial record of 1 byte after 1 whole record\n");

    r = runDump({path("missing.bin"), path("out.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-dump: " + path("missing.bin").string() + ": no such file or directory\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

// A text file read as records: a few slots named, then one line, not one
// per slot and record; the records are shown all the same.
TEST_F(Cli, DumpSaysOnceThatAFileIsNotRecords) {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text += "13.500055556 52.123456879 13.987647523 1234.55 -1.3260 0.8238 271.215\n";
    }
    spit(path("text.nav"), text); // 20 lines of 70 bytes: 8 records and a part
    const Result r = runDump({"--csv", path("text.nav")});
    EXPECT_EQ(r.status, 2);
    const std::string name = path("text.nav").string();
    EXPECT_EQ(r.err, "trelvo-dump: " + name + ": record 0: slot 3 is not zero\n" +     //
                         "trelvo-dump: " + name + ": record 0: slot 4 is not zero\n" + //
                         "trelvo-dump: " + name + ": record 0: slot 6 is not zero\n" + //
                         "trelvo-dump: " + name + ": record 0: slot 7 is not zero\n" + //
                         "trelvo-dump: " + name + ": record 0: slot 8 is not zero\n" + //
                         "trelvo-dump: " + name +
                         ": not attitude records (8 of 8 records have non-zero reserved slots)\n" +
                         "trelvo-dump: " + name +
                         ": ends in a partial record of 24 bytes after 8 whole records\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 9);
}

// A recording at 0.36 s with a gap, a step back, a repeated time and one
// record whose time fields read a second early (10.0025 h: 36008 s, 0 us),
// summed up in both forms.
TEST_F(Cli, DumpSumsUpARecording) {
    spit(path("in.nav"), "10.0020 1 2 3 4 5 6\n10.0021 1 2 3 4 5 6\n10.0022 1 2 3 4 5 6\n"
                         "10.0023 1 2 3 4 5 6\n10.0024 1 2 3 4 5 6\n10.0025 1 2 3 4 5 6\n"
                         "10.0026 1 2 3 4 5 6\n10.0030 1 2 3 4 5 6\n10.0031 -1 2 3 4 5 6\n"
                         "10.0028 1 2 3 4 5 6\n10.0028 1 2 3 4 5 6\n10.0029 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("in.nav"), path("out.bin"), "45"}).status, 0);
    const std::string name = path("out.bin").string();
    Result r = runDump({"--summary", path("out.bin")});
    EXPECT_EQ(r.status, 3); // read whole, with findings

    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, name + "\n"
                            "  records           12, day 45\n"
                            "  time              10:00:07.200000 to 10:00:10.440000\n"
                            "  interval          0.360000 s (median), 2.77778 Hz\n"
                            "  gaps              1 longer than 0.540000 s, missing 1.080000 s:\n"
                            "                    record 7: 10:00:09.360000 to 10:00:10.800000, 1.440000 s\n"
                            "  backward steps    1:\n"
                            "                    record 9: 10:00:11.160000 to 10:00:10.080000, -1.080000 s\n"
                            "  midnight          none\n"
                            "  repeated times    1:\n"
                            "                    record 10: 10:00:10.080000\n"
                            "  rounding steps    1, records read one second early, mended:\n"
                            "                    record 5: 10:00:08.000000 for 10:00:09.000000\n"
                            "  slot1             -1 to 1\n"
                            "  slot2             2 to 2\n"
                            "  slot5             6 to 6\n"
                            "  slot9             4 to 4\n"
                            "  slot10            5 to 5\n");

    // JSON: one object per file and line; the same file from standard input.
    r = runDump({"--summary", "--json", path("out.bin"), "-"}, stdinPiped(slurp(path("out.bin")) + "xy"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-dump: -: ends in a partial record of 2 bytes after 12 whole records\n");
    const std::string object =
        "\"records\":12,\"days\":[45],\"more_days\":false,\"first_time\":\"10:00:07.200000\","
        "\"last_time\":\"10:00:10.440000\",\"interval\":0.360000,\"rate\":2.77778,\"interval_exact\":true,"
        "\"gap_threshold\":0.540000,\"gap_count\":1,\"gap_time\":1.080000,\"gaps\":[{\"record\":7,\"from\":"
        "\"10:00:09.360000\","
        "\"to\":\"10:00:10.800000\",\"length\":1.440000}],\"backward_steps\":1,\"backward\":[{\"record\":9,"
        "\"from\":\"10:00:11.160000\",\"to\":\"10:00:10.080000\",\"length\":-1.080000}],"
        "\"midnight_crossings\":0,\"midnight\":[],\"repeated_times\":1,\"repeated\":[{\"record\":10,\"from\":"
        "\"10:00:10.080000\","
        "\"to\":\"10:00:10.080000\",\"length\":0.000000}],\"rounding_steps\":1,\"rounding\":[{\"record\":5,"
        "\"read\":\"10:00:08.000000\",\"mended\":\"10:00:09.000000\"}],\"uncertain_times\":0,\"uncertain\":[]"
        ","
        "\"slots\":{"
        "\"slot1\":{\"min\":-1,\"max\":1,\"nan\":0,\"infinite\":0},"
        "\"slot2\":{\"min\":2,\"max\":2,\"nan\":0,\"infinite\":0},"
        "\"slot5\":{\"min\":6,\"max\":6,\"nan\":0,\"infinite\":0},"
        "\"slot9\":{\"min\":4,\"max\":4,\"nan\":0,\"infinite\":0},"
        "\"slot10\":{\"min\":5,\"max\":5,\"nan\":0,\"infinite\":0}},\"reserved_slot_records\":0,";
    std::string jsonName;
    for (const char c : name) {
        jsonName += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    EXPECT_EQ(r.out, "{\"file\":\"" + jsonName + "\",\"verdict\":\"findings\"," + object +
                         "\"partial_record_bytes\":0}\n" + "{\"file\":\"-\",\"verdict\":\"failed\"," +
                         object + "\"partial_record_bytes\":2}\n");

    // Several files as text: a blank line between them; CSV has no summary.
    r = runDump({"--summary", path("out.bin"), path("missing.bin"), path("out.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 * 18 + 1);
    EXPECT_NE(r.out.find("5 to 5\n\n" + name + "\n"), std::string::npos);
    r = runDump({"--summary", "--csv", path("out.bin")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-dump: a summary is text or JSON, not CSV\n"
                     "Try 'trelvo-dump --help' for more information.\n");
}

// A campaign's verdict: one line per file, and a status that tells alone
// whether every file is a complete recording. The first record read one
// second early is mended; four equal times are repeated times, and whether
// they stand a second later the records cannot tell.
TEST_F(Cli, DumpGivesACampaignVerdict) {
    spit(path("first.nav"),
         "8.2875 52.1 13.0 3000 1.0 0.5 80.0\n8.287505556 52.1 13.0 3000 1.0 0.5 80.0\n"
         "8.287511111 52.1 13.0 3000 1.0 0.5 80.0\n8.287516667 52.1 13.0 3000 1.0 0.5 80.0\n");
    spit(path("equal.nav"), "10.5 1 2 3 4 5 6\n10.5 1 2 3 4 5 6\n10.5 1 2 3 4 5 6\n10.5 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("first.nav"), path("first.bin"), "5"}).status, 0);
    ASSERT_EQ(run({path("equal.nav"), path("equal.bin"), "5"}).status, 0);
    const std::string first = path("first.bin").string();
    const std::string equal = path("equal.bin").string();
    const std::string firstLine = first +
                                  ": ok, 4 records, 08:17:15.000000 to 08:17:15.060001, 49.9992 Hz, 0 gaps, "
                                  "0 backward steps, 0 repeated times, 0 midnight crossings\n";
    Result r = runDump({"--brief", path("first.bin")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, firstLine);
    r = runDump({"--brief", path("first.bin"), path("equal.bin")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out,
              firstLine + equal +
                  ": findings, 4 records, 10:30:00.000000 to 10:30:00.000000, 0 gaps, 0 backward steps, "
                  "3 repeated times, 0 midnight crossings, 1 time uncertain by 1 s\n");
    r = runDump({"--brief", path("equal.bin"), path("missing.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(path("missing.bin").string() + ": failed, not read\n"), std::string::npos);
    // The CSV carries the mended time, in the time of day too: the first
    // record's is a second on from its fields'.
    r = runDump({"--csv", path("first.bin")});
    EXPECT_NE(r.out.find("\n0,5,29834,0,08:17:15.000000,52.1,13,80,1,0.5,461835.000000\n"),
              std::string::npos);
}

// The drawing is written after the input is read, never over the input.
// Over a midnight leg at 1 Hz, written to 17 digits, with its 00:00:00
// sample (which trelvo drops) and seconds that read a second early: the CSV's
// and JSON's time of day is the written one, continued past 24:00, and with
// --date each line ends with its date and time, the next day's after
// midnight; both against a computation of their own, from the seconds
// written.
TEST_F(Cli, DumpTimesOfDayAndDatesOverMidnight) {
    std::string text;
    std::vector<int> written; // seconds from 23:59:30 on the first day
    for (int k = 0; k < 60; ++k) {
        const int second = (86370 + k) % 86400;
        char hours[40];
        std::snprintf(hours, sizeof hours, "%.17g", second / 3600.0);
        text += std::string(hours) + " 1 2 3 4 5 6\n";
        if (second != 0) {
            written.push_back(86370 + k);
        }
    }
    spit(path("mid.nav"), text);
    ASSERT_EQ(run({path("mid.nav"), path("mid.bin"), "365"}).status, 0);
    const auto clock = [](int second) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%02d:%02d:%02d.000000", second / 3600, second / 60 % 60,
                      second % 60);
        return std::string(shown);
    };
    const auto dateTime = [](int second) {
        char shown[40];
        const int of = second % 86400;
        std::snprintf(shown, sizeof shown, "%sT%02d:%02d:%02d.000000",
                      second < 86400 ? "2026-12-31" : "2027-01-01", of / 3600, of / 60 % 60, of % 60);
        return std::string(shown);
    };
    Result r = runDump({"--csv", "--date=2026-12-31", path("mid.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10,mended_time,datetime");
    std::size_t count = 0;
    for (; std::getline(lines, line); ++count) {
        ASSERT_LT(count, written.size());
        const int second = written[count];
        const std::size_t timeAt = line.find(',' + clock(second) + ',');
        EXPECT_NE(timeAt, std::string::npos) << line;
        EXPECT_EQ(line.substr(line.rfind(',') + 1), dateTime(second)) << line;
        EXPECT_NE(line.find(',' + std::to_string(365 * 86400 + second) + ".000000,"), std::string::npos)
            << line;
    }
    EXPECT_EQ(count, written.size());
    r = runDump({"--json", "--date", "2026-12-31", path("mid.bin")});
    EXPECT_NE(r.out.find("\"time\":\"" + clock(written.back()) + "\""), std::string::npos);
    EXPECT_NE(r.out.find("\"datetime\":\"" + dateTime(written.back()) + "\"}\n"), std::string::npos);
    r = runDump({"--summary", "--date=2026-12-31", path("mid.bin")});
    EXPECT_NE(r.out.find("  date and time     2026-12-31T23:59:30.000000 to 2027-01-01T00:00:29.000000\n"),
              std::string::npos)
        << r.out;
    r = runDump({"--summary", "--json", "--date=2026-12-31", path("mid.bin")});
    EXPECT_NE(r.out.find("\"first_datetime\":\"2026-12-31T23:59:30.000000\","
                         "\"last_datetime\":\"2027-01-01T00:00:29.000000\""),
              std::string::npos)
        << r.out;
    // Without --date nothing is added; a date that is none is refused.
    EXPECT_EQ(runDump({"--csv", path("mid.bin")}).out.find("datetime"), std::string::npos);
    for (const char* wrong : {"--date=2026-02-29", "--date=2026-1-01", "--date=0000-01-01", "--date="}) {
        r = runDump({wrong, path("mid.bin")});
        EXPECT_EQ(r.status, 1) << wrong;
        EXPECT_NE(r.err.find("'--date' wants a date, YYYY-MM-DD"), std::string::npos) << r.err;
    }
}

// The two parts of a midnight leg, each converted with its day, read as
// one recording: one time line through midnight, the join and the day change
// marked, in every form and in the drawing; the carried slots named as the
// user knows them.
TEST_F(Cli, DumpJoinsFilesAndNamesSlots) {
    std::string before;
    std::string after;
    for (int k = 1; k <= 50; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "%.17g 52.1 13.0 3000 1.0 0.5 80.0\n", (86400 - k * 0.2) / 3600);
        before.insert(0, line);
        std::snprintf(line, sizeof line, "%.17g 52.2 13.1 3000 1.1 0.6 81.0\n", k * 0.2 / 3600);
        after += line;
    }
    spit(path("before.nav"), before);
    spit(path("after.nav"), after);
    ASSERT_EQ(run({path("before.nav"), path("before.bin"), "365"}).status, 0);
    ASSERT_EQ(run({path("after.nav"), path("after.bin"), "366"}).status, 0);
    const std::string a = path("before.bin").string();
    const std::string b = path("after.bin").string();
    Result r = runDump({"--brief", "--join", a, b});
    EXPECT_EQ(r.out,
              a + " + " + b +
                  ": findings, 100 records, 23:59:50.000000 to 24:00:10.000000, 5 Hz, 1 gap missing "
                  "0.200000 s, 0 backward steps, 0 repeated times, 0 midnight crossings, 1 join, 1 day "
                  "change\n");
    EXPECT_EQ(r.status, 3); // the 00:00:00 sample is not in the records
    r = runDump({"--summary", "--join", "--names=lat,lon,,roll", a, b});
    EXPECT_NE(r.out.find("  joins             1, each from the last record of the file before:\n"
                         "                    record 50: 23:59:59.800000 to 24:00:00.200000, 0.400000 s\n"
                         "  day changes       1, the records' day changing:\n"
                         "                    record 50: 23:59:59.800000 to 24:00:00.200000, 0.400000 s\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  lat               52.1 to 52.2\n  lon               13 to 13.1\n"
                         "  slot5             80 to 81\n  roll              1 to 1.1\n"),
              std::string::npos)
        << r.out;
    r = runDump({"--summary", "--json", "--join", a, b});
    EXPECT_NE(r.out.find(",\"joins\":1,\"join\":[{\"record\":50,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(",\"day_changes\":1,\"day_change\":[{\"record\":50,"), std::string::npos) << r.out;
    // Without --join each file is its own recording, as before.
    r = runDump({"--brief", a, b});
    EXPECT_EQ(r.out.find("join"), std::string::npos);
    r = runDump({"--csv", "--names=lat,lon,heading,roll,pitch", a});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "record,day,seconds,microseconds,time,lat,lon,heading,roll,pitch,mended_time");
    r = runDump({"--json", "--names=lat", a});
    EXPECT_NE(r.out.find("\"time\":\"23:59:50.000000\",\"lat\":52.1,\"slot2\":13,"), std::string::npos);
    r = runDump({"--plot", path("leg.svg"), "--join", "--names=lat", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string svg = slurp(path("leg.svg"));
    EXPECT_NE(svg.find(">join, next day</text>"), std::string::npos);
    EXPECT_NE(svg.find(">lat (slot1, text column 2)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">slot2 (text column 3)</text>"), std::string::npos);
    // What --join and --names refuse.
    const struct {
        std::vector<Arg> args;
        const char* err;
    } refused[] = {
        {{"--join", a, b},
         "'--join' reads the files as one recording for '--summary', '--brief' or '--plot'"},
        {{"--plot=x.svg", a, b}, "'--plot' draws one file, or with '--join' files as one recording"},
        {{"--names=a,b,c,d,e,f", a}, "'--names': more names than the 5 carried slots"},
        {{"--names=a,a", a}, "'--names': a name given twice"},
        {{"--names=a\"b", a},
         "'--names': a name with a control character, a quote, a backslash, '<', '>' or '&'"},
    };
    for (const auto& c : refused) {
        r = runDump(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, std::string("trelvo-dump: ") + c.err +
                             "\nTry 'trelvo-dump --help' for more information.\n");
    }
}

TEST_F(Cli, DumpPlotsAFile) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n10.6 2 3 4 5 6 7\n11 3 4 5 6 7 8\n");
    ASSERT_EQ(run({path("in.nav"), path("in.bin"), "45"}).status, 0);
    const std::string records = slurp(path("in.bin"));
    Result r = runDump({"--plot=" + path("out.svg").string(), path("in.bin")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const std::string svg = slurp(path("out.svg"));
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("3 records, 10:30:00.000000 to 11:00:00.000000; shaded: gaps longer than"),
              std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

    // With --summary the summary goes to standard output, and the status
    // tells of its findings (the step of 0.4 h is a gap); from standard
    // input too, the drawing's name after a space.
    r = runDump({"--summary", "--json", "--plot", path("out.svg").string(), "-"}, stdinPiped(records));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("{\"file\":\"-\",\"verdict\":\"findings\",\"records\":3,", 0), 0u);
    EXPECT_NE(slurp(path("out.svg")).find("-: 3 records"), std::string::npos);

    r = runDump({"--plot=" + path("in.bin").string(), path("in.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-dump: " + path("in.bin").string() + ": output is the same file as the input\n");
    EXPECT_EQ(slurp(path("in.bin")), records);

    r = runDump({"--plot=" + path("none.svg").string(), path("missing.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(path("none.svg")));

    const std::vector<std::vector<Arg>> wrong = {
        {"--plot=", path("in.bin")},
        {"--plot=" + path("x.svg").string(), path("in.bin"), path("in.bin")},
        {"--csv", "--plot=" + path("x.svg").string(), path("in.bin")},
        {path("in.bin"), "--plot"},
        {"--plot", "", path("in.bin")},
    };
    for (const auto& args : wrong) {
        r = runDump(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Try 'trelvo-dump --help'"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(path("x.svg")));
}

TEST_F(Cli, DumpCommandLine) {
    Result r = runDump({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-dump: missing file operand\nTry 'trelvo-dump --help' for more information.\n");
    r = runDump({"--tsv", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "trelvo-dump: unrecognized option '--tsv'\nTry 'trelvo-dump --help' for more information.\n");
    r = runDump({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fromText(r.out).rfind("Usage: trelvo-dump [OPTION]... FILE...\n", 0), 0u);
    r = runDump({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fromText(r.out), "trelvo-dump " TRELVO_VERSION "\n");
}

} // namespace
