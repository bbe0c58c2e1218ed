// Black-box tests of trelvo-check: verdicts, reports, the cleaned text, its command line and
// the file operands' patterns.

#include "command_harness.hpp"

using namespace command_harness;

namespace {

// One time, whatever reads it: trelvo-check on a text and trelvo-dump on its
// records find the same gaps, steps back and midnight crossings, at 2 to 200
// Hz with a gap, a step back, a repeated time and a midnight crossing, and
// at 0.1 to 1 Hz with a gap, in 9-decimal and 17-digit forms. (A midnight
// crossing with its 00:00:00 sample is the checker's to name; below 2 Hz a
// repeated time or a step back next to a second that may read early looks
// to the records like a record read early, and the dump takes it so.)
TEST_F(Cli, CheckAndDumpFindTheSameTimeLine) {
    const auto counts = [](const std::string& line, const char* gaps, const char* backward) {
        const auto number = [&line](const char* word, bool before) {
            const std::size_t at = line.find(word);
            if (at == std::string::npos) {
                return std::string("?");
            }
            if (!before) {
                const std::size_t start = at + std::strlen(word);
                return line.substr(start, line.find_first_not_of("0123456789", start) - start);
            }
            const std::size_t start = line.find_last_not_of("0123456789", at - 2) + 1;
            return line.substr(start, at - 1 - start);
        };
        const bool check = std::string(gaps) == "gaps ";
        return number(gaps, !check) + "/" + number(backward, !check);
    };
    for (const double rate : {0.1, 0.5, 1.0, 2.0, 5.0, 50.0, 200.0}) {
        for (const bool seventeen : {false, true}) {
            for (const double start : {36000.0, 86400.0 - 120.0 / rate - 0.1 / rate}) {
                std::string text;
                for (int i = 0; i < 240; ++i) {
                    int k = i;
                    if (i == 60) {
                        continue; // a gap
                    }
                    if (rate >= 2 && i == 100) {
                        k = i - 3; // a step back
                    }
                    if (rate >= 2 && i == 180) {
                        k = i - 1; // a repeated time
                    }
                    const double second = std::fmod(start + k / rate, 86400.0);
                    char line[80];
                    std::snprintf(line, sizeof line, seventeen ? "%.17g 1 2 3 4 5 6\n" : "%.9f 1 2 3 4 5 6\n",
                                  second / 3600);
                    text += line;
                }
                spit(path("t.nav"), text);
                ASSERT_EQ(run({path("t.nav"), path("t.bin"), "5"}).status, 0);
                const Result checked = runCheck({"--brief", path("t.nav")});
                const std::string& check = checked.out;
                const std::string dump = runDump({"--brief", path("t.bin")}).out;
                const std::string found = counts(check, "gaps ", "backward ");
                // (the status and the errors say why where the line is missing)
                EXPECT_EQ(found, rate >= 2 ? "3/1" : "1/0") // the step back opens a gap too
                    << check << "status " << checked.status << ": " << checked.err;
                EXPECT_EQ(found, counts(dump, "gap", "backward step")) << check << dump;
                EXPECT_EQ(check.find("midnight none") == std::string::npos,
                          dump.find("0 midnight crossings") == std::string::npos)
                    << check << dump;
            }
        }
    }
}

// trelvo-check: a verdict per file, and the status of the worst.
TEST_F(Cli, CheckGivesEachFileItsVerdictAndTheStatusTellsTheWorst) {
    spit(path("clean.nav"), "10 1 2 3 4 5 6\n10.5 1 2 3 4 5 6\n11 1 2 3 4 5 6\n");
    spit(path("cut.nav"), "10 1 2 3 4 5 6\n10.5 1 2 3\n11 1 2 3 4 5 6\n11.5 1 2 3 4 5 6\n");
    fs::create_directory(path("dir.nav"));
    Result r = runCheck({"--brief", path("clean.nav")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, path("clean.nav").string() +
                         ": ok, samples 3, 10:00:00.000000 to 11:00:00.000000, rate 0.000555556 Hz, gaps 0 "
                         "(0.000000 s), backward 0, midnight none, first bad line none\n");
    r = runCheck({"--brief", path("clean.nav"), path("cut.nav")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(": findings, samples 3, "), std::string::npos);
    r = runCheck({"--brief", path("missing.nav"), path("cut.nav"), path("dir.nav")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-check: " + path("missing.nav").string() + ": no such file or directory\n" +
                         "trelvo-check: " + path("dir.nav").string() + ": is a directory\n");
    EXPECT_NE(r.out.find(path("missing.nav").string() + ": failed, samples 0"), std::string::npos);
    r = runCheck({"--json", path("cut.nav")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.rfind("{\"file\":", 0), 0u);
    EXPECT_NE(r.out.find("\"multi_line_samples\":1,\"short_lines\":1,"), std::string::npos);
    // A closed standard input is no empty one.
    r = runCheck({"-"}, stdinClosed());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-check: -: bad file descriptor\n");
    r = runCheck({"-"}, stdinPiped("10 1 2 3 4 5 6\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-: ok\n  trelvo: writes 1 record and prints \"10 0 0_10 0 0\"\n"
                     "  samples: 1, from 10:00:00.000000 to 10:00:00.000000, no step forward\n");
}

// The README's leg: a bad line, a cut line and a midnight crossing. Its
// cleaned parts, each converted with its own day, give the record of every
// whole line, with the day the line belongs to.
TEST_F(Cli, CheckGivesEveryGoodSampleBackWithItsDay) {
    spit(path("leg.nav"), "time lat lon alt pitch roll heading\n"
                          "23.9990 52.1 13.0 3000 1.0 0.5 80.0\n"
                          "23.9992 52.1 13.0 3000\n"
                          "23.9994 52.2 13.1 3001 1.1 0.6 81.0\n"
                          "23.9996 52.2 13.1 nan 1.1 0.6 81.0\n"
                          "23.9998 52.3 13.2 3002 1.2 0.7 82.0\n"
                          "0.0002 52.3 13.2 3002 1.2 0.7 82.0\n"
                          "0.0004 52.4 13.3 3003 1.3 0.8 83.0\n");
    const Result r = runCheck({"--clean=" + utf8(path("leg.clean.nav")), path("leg.nav")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("  trelvo: stops at line 1: not a number: \"time\", after 0 records\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("  malformed line 5: not a number: \"nan\"\n"), std::string::npos);
    EXPECT_NE(r.out.find("  midnight crossing before line 7: "), std::string::npos);
    EXPECT_EQ(slurp(path("leg.clean.nav")), "23.9990 52.1 13.0 3000 1.0 0.5 80.0\n"
                                            "23.9994 52.2 13.1 3001 1.1 0.6 81.0\n"
                                            "23.9998 52.3 13.2 3002 1.2 0.7 82.0\n");
    EXPECT_EQ(slurp(path("leg.clean+1.nav")), "0.0002 52.3 13.2 3002 1.2 0.7 82.0\n"
                                              "0.0004 52.4 13.3 3003 1.3 0.8 83.0\n");
    ASSERT_EQ(run({path("leg.clean.nav"), path("a.bin"), "123"}).status, 0);
    ASSERT_EQ(runCheck({path("leg.clean.nav")}).status, 0);
    ASSERT_EQ(run({path("leg.clean+1.nav"), path("b.bin"), "124"}).status, 0);
    const std::string a = slurp(path("a.bin"));
    const std::string b = slurp(path("b.bin"));
    ASSERT_EQ(a.size(), 3 * 172u);
    ASSERT_EQ(b.size(), 2 * 172u);
    EXPECT_EQ(a.substr(0, 4), std::string("\x00\x00\x00\x7B", 4));
    EXPECT_EQ(b.substr(172, 4), std::string("\x00\x00\x00\x7C", 4));
}

// Each part after a midnight crossing is named with +N before the
// extension of the file's name; a name whose only dot begins it has none.
TEST_F(Cli, CheckNamesEachPartOfTheCleanedText) {
    spit(path("leg.nav"), "23.9 1 2 3 4 5 6\n0.1 1 2 3 4 5 6\n");
    struct Part {
        std::string clean;
        std::string second;
    };
    for (const Part& part : {Part{"out.nav", "out+1.nav"}, Part{".clean", ".clean+1"},
                             Part{"dir.d/out", "dir.d/out+1"}, Part{"dir.d/.out", "dir.d/.out+1"}}) {
        fs::create_directories(path("dir.d"));
        const Result r = runCheck({"--brief", "--clean=" + utf8(path(part.clean)), path("leg.nav")});
        EXPECT_EQ(r.status, 3) << part.clean;
        EXPECT_EQ(slurp(path(part.clean)), "23.9 1 2 3 4 5 6\n") << part.clean;
        EXPECT_EQ(slurp(path(part.second)), "0.1 1 2 3 4 5 6\n") << part.second;
    }
}

// The cleaned text is refused where trelvo refuses its output, before a
// byte of the file is lost; a full disk fails the check.
TEST_F(Cli, CheckRefusesACleanedTextThatWouldDestroySomething) {
    const std::string text = "10 1 2 3 4 5 6\n";
    spit(path("in.nav"), text);
    Result r = runCheck({"--clean=" + utf8(path("in.nav")), path("in.nav")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-check: " + path("in.nav").string() + ": output is the same file as the input\n");
    EXPECT_EQ(slurp(path("in.nav")), text);
    for (const std::string name : {"/dev/stdout", "/dev/stderr"}) {
        r = runCheck({"--clean=" + name, path("in.nav")});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo-check: " + name + ": output is standard " +
                             (name == "/dev/stdout" ? "output, where the report goes\n"
                                                    : "error, where the messages go\n"));
    }
    r = runCheck({"--clean=" + utf8(path("out.nav")), path("in.nav")}, stdoutTo(path("out.nav")));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-check: " + path("out.nav").string() +
                         ": output is standard output, where the report goes\n");
    if (!kWindows && fs::exists("/dev/full")) {
        r = runCheck({"--clean=/dev/full", path("in.nav")});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo-check: /dev/full: no space left on device\n");
        EXPECT_EQ(r.out.find("cleaned text:"), std::string::npos); // none was written
    }
}

TEST_F(Cli, CheckCommandLine) {
    Result r = runCheck({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-check: missing file operand\nTry 'trelvo-check --help' for more information.\n");
    r = runCheck({"--clean=x.nav", "a.nav", "b.nav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "trelvo-check: '--clean' cleans one file\nTry 'trelvo-check --help' for more information.\n");
    EXPECT_FALSE(fs::exists(path("x.nav")));
    r = runCheck({"--clean"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-check: '--clean' wants the name of the cleaned text's file\n"
                     "Try 'trelvo-check --help' for more information.\n");
    // --clean OUT as --clean=OUT.
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n10.6 1 2 3 4 5 6 7\n");
    r = runCheck({"--brief", "--clean", path("spaced.nav"), path("in.nav")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(slurp(path("spaced.nav")), "10.5 1 2 3 4 5 6\n10.6 1 2 3 4 5 6\n");
    r = runCheck({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: trelvo-check [OPTION]... FILE...\n", 0), 0u);
    r = runCheck({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "trelvo-check " TRELVO_VERSION "\n");
}

// cmd and PowerShell leave a pattern to the program: on Windows the commands
// expand * and ? in their file operands, in the order of the names, and a
// pattern that matches nothing is named as the file that cannot be opened
// (a name that Windows refuses). On POSIX the shell has expanded it already:
// a pattern is a name as given.
TEST_F(Cli, FileOperandPatterns) {
    spit(path("b.nav"), "10 1 2 3 4 5 6\n");
    spit(path("a.nav"), "11 1 2 3 4 5 6\n");
    spit(path("c.txt"), "12 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("a.nav"), path("a.bin"), "1"}).status, 0);
    const Result check = runCheck({"--brief", dir / "*.nav"});
    const Result dump = runDump({"--brief", dir / "?.bin"});
    const Result none = runCheck({dir / "*.none"});
    const Result batch = runBatch({"--out=" + utf8(path("pat")), "1", dir / "*.nav"});
    EXPECT_EQ(none.status, 2);
#ifdef _WIN32
    EXPECT_EQ(none.err, "trelvo-check: " + utf8(dir / "*.none") + ": not a valid file name\n");
    EXPECT_EQ(check.status, 0);
    const std::size_t a = check.out.find(utf8(path("a.nav")) + ": ok");
    const std::size_t b = check.out.find(utf8(path("b.nav")) + ": ok");
    EXPECT_EQ(a, 0u);
    EXPECT_NE(b, std::string::npos);
    EXPECT_EQ(check.out.find("c.txt"), std::string::npos);
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out.rfind(utf8(path("a.bin")) + ": ok", 0), 0u);
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(
        batch.out.rfind(utf8(path("a.nav")) + ": ok, 1 record, day 1\n" + utf8(path("b.nav")) + ": ok,", 0),
        0u);
    EXPECT_TRUE(fs::exists(path("pat/b.bin")));
#else
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(batch.err, "trelvo-batch: " + utf8(dir / "*.nav") + ": no such file or directory\n");
    EXPECT_EQ(none.err, "trelvo-check: " + utf8(dir / "*.none") + ": no such file or directory\n");
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.err, "trelvo-check: " + utf8(dir / "*.nav") + ": no such file or directory\n");
    EXPECT_EQ(dump.status, 2);
    EXPECT_EQ(dump.err, "trelvo-dump: " + utf8(dir / "?.bin") + ": no such file or directory\n");
#endif
}

} // namespace
