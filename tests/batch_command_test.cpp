// Black-box tests of trelvo-batch: a folder of recordings converted in one command.

#include "command_harness.hpp"

using namespace command_harness;

namespace {

// trelvo-batch: each text into NAME.bin beside it, the record of every whole
// sample with its day, a line per file in the order given and one for the
// batch; the status tells the worst file.
TEST_F(Cli, BatchConvertsEveryWholeSampleAndTellsWhatItLeftOut) {
    const std::string clean = "10 1 2 3 4 5 6\n10.0002777778 1 2 3 4 5 6\n10.0005555556 1 2 3 4 5 6\n";
    spit(path("clean.nav"), clean);
    spit(path("nan.nav"), "10 1 2 3 4 5 6\n10.0002777778 nan 2 3 4 5 6\n10.0005555556 1 2 3 4 5 6\n");
    spit(path("mid.txt"), "23.999583333 1 2 3 4 5 6\n23.999861111 1 2 3 4 5 6\n0.000138889 1 2 3 4 5 6\n");
    fs::create_directory(path("dir.nav"));
    Result r = runBatch({"349", path("clean.nav"), path("nan.nav"), path("mid.txt")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              utf8(path("clean.nav")) + ": ok, 3 records, day 349\n" + utf8(path("nan.nav")) +
                  ": findings, 2 records, 1 line left out (2: not a number: \"nan\"), day 349\n" +
                  utf8(path("mid.txt")) + ": ok, 3 records, days 349 to 350\n" +
                  "trelvo-batch: 3 files: 2 ok, 1 findings, 0 failed, 0 up to date; 8 records, 1 line left "
                  "out\n");
    ASSERT_EQ(run({path("clean.nav"), path("trelvo.bin"), "349"}).status, 0);
    EXPECT_EQ(slurp(path("clean.bin")), slurp(path("trelvo.bin")));
    spit(path("kept.nav"), "10 1 2 3 4 5 6\n10.0005555556 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("kept.nav"), path("trelvo.bin"), "349"}).status, 0);
    EXPECT_EQ(slurp(path("nan.bin")), slurp(path("trelvo.bin")));
    spit(path("day1.nav"), "23.999583333 1 2 3 4 5 6\n23.999861111 1 2 3 4 5 6\n");
    spit(path("day2.nav"), "0.000138889 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("day1.nav"), path("day1.bin"), "349"}).status, 0);
    ASSERT_EQ(run({path("day2.nav"), path("day2.bin"), "350"}).status, 0);
    EXPECT_EQ(slurp(path("mid.bin")), slurp(path("day1.bin")) + slurp(path("day2.bin")));

    // The mid.nav: the 00:00:00 sample is the next day's first record.
    spit(path("zero.nav"), "23.999444444 1 2 3 4 5 6\n23.999722222 1 2 3 4 5 6\n0.000000000 1 2 3 4 5 6\n"
                           "0.000277778 1 2 3 4 5 6\n0.000555556 1 2 3 4 5 6\n");
    r = runBatch({"349", path("zero.nav")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(utf8(path("zero.nav")) + ": ok, 5 records, days 349 to 350\n", 0), 0u);
    const std::string zero = slurp(path("zero.bin"));
    ASSERT_EQ(zero.size(), 5u * 172);
    EXPECT_EQ(zero.substr(std::size_t{2} * 172, 12),
              std::string("\0\0\x01\x5e\0\0\0\0\0\0\0\0", 12)); // day 350, 00:00:00

    // A file that cannot be read: a message, a failed line, status 2, no output.
    r = runBatch({"--out", path("out"), "349", path("missing.nav"), path("dir.nav"), path("clean.nav")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-batch: " + utf8(path("missing.nav")) + ": no such file or directory\n" +
                         "trelvo-batch: " + utf8(path("dir.nav")) + ": is a directory\n");
    EXPECT_NE(r.out.find(utf8(path("dir.nav")) + ": failed, is a directory\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(path("out/missing.bin")));
    EXPECT_EQ(slurp(path("out/clean.bin")), slurp(path("clean.bin")));

    r = runBatch({"--json", "--force", "349", "nan.nav"}, startingIn(dir));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(
        r.out,
        std::string("{\"file\":\"nan.nav") +
            "\",\"verdict\":\"findings\",\"skipped\":false,\"failure\":\"\",\"records\":2,\"left_out\":1,"
            "\"left_out_lines\":[{\"line\":2,\"why\":\"not a number: \\\"nan\\\"\"}],\"first_day\":349,"
            "\"days\":1,\"gaps\":0,\"steps_back\":0,\"repeated\":0,\"long_lines\":0}\n");
}

// Every file of a batch is the same bytes whatever the count of jobs, and
// so are the lines; a second run of a finished batch writes nothing, and
// --force converts again.
TEST_F(Cli, BatchJobsUpToDateAndForce) {
    std::vector<Arg> files;
    for (int i = 0; i < 7; ++i) {
        std::string text = i % 3 == 0 ? "# a comment\n" : "";
        for (int k = 0; k < 300 * (i + 1); ++k) {
            text += std::to_string(10 + k / 3600.0 + i) + " " + std::to_string(k) + " 2 3 4 5 6\n";
        }
        spit(path("f" + std::to_string(i) + ".nav"), text);
        files.emplace_back(path("f" + std::to_string(i) + ".nav"));
    }
    std::vector<Arg> one{"--jobs=1", "--out=" + utf8(path("one")), "7"};
    std::vector<Arg> two{"--jobs", "2", "--out=" + utf8(path("two")), "7"};
    one.insert(one.end(), files.begin(), files.end());
    two.insert(two.end(), files.begin(), files.end());
    const Result first = runBatch(one);
    const Result second = runBatch(two);
    EXPECT_EQ(first.status, 3);
    EXPECT_EQ(first.out, second.out);
    for (int i = 0; i < 7; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        EXPECT_EQ(slurp(path("one") / name), slurp(path("two") / name)) << name;
        EXPECT_EQ(slurp(path("one") / name).size(), std::size_t{172} * 300 * static_cast<std::size_t>(i + 1))
            << name;
    }
    // Again: every file up to date, nothing written.
    const auto times = [this] {
        std::vector<fs::file_time_type> out;
        for (const auto& entry : fs::directory_iterator(path("two"))) {
            out.push_back(entry.last_write_time());
        }
        return out;
    };
    const auto before = times();
    const std::size_t entries =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(path("two")), {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Result again = runBatch(two);
    EXPECT_EQ(again.status, 3);
    EXPECT_NE(again.out.find(": ok, up to date, 600 records, day 7\n"), std::string::npos);
    EXPECT_NE(again.out.find("trelvo-batch: 7 files: 4 ok, 3 findings, 0 failed, 7 up to date; "),
              std::string::npos);
    EXPECT_EQ(times(), before);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(path("two")), {})), entries);
    // An output changed since is converted again.
    spit(path("two/f2.bin"), "x");
    Result r = runBatch(two);
    EXPECT_NE(r.out.find(utf8(path("f2.nav")) + ": ok, 900 records, day 7\n"), std::string::npos);
    EXPECT_EQ(slurp(path("two/f2.bin")).size(), std::size_t{172} * 900);
    // A changed text is converted again; --force converts them all.
    spit(path("f1.nav"), "10 1 2 3 4 5 6\n");
    r = runBatch(two);
    EXPECT_NE(r.out.find(utf8(path("f1.nav")) + ": ok, 1 record, day 7\n"), std::string::npos);
    EXPECT_EQ(slurp(path("two/f1.bin")).size(), 172u);
    r = runBatch({"--force", "--out=" + utf8(path("two")), "7", files[0]});
    EXPECT_EQ(r.out.find("up to date,"), std::string::npos);
    // Another day is another output.
    r = runBatch({"--out=" + utf8(path("two")), "8", files[2]});
    EXPECT_NE(r.out.find(": ok, 900 records, day 8\n"), std::string::npos);
}

// The JSON lines of several runs, joined into one batch's line and status.
TEST_F(Cli, BatchReportJoinsRuns) {
    spit(path("a.nav"), "10 1 2 3 4 5 6\n");
    spit(path("b.nav"), "10 1 2 3 4 5 6\nx\n");
    ASSERT_EQ(runBatch({"--json", "1", path("a.nav")}, stdoutTo(path("a.jsonl"))).status, 0);
    ASSERT_EQ(runBatch({"--json", "1", path("b.nav")}, stdoutTo(path("b.jsonl"))).status, 3);
    Result r = runBatch({"--report", path("a.jsonl"), path("b.jsonl")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(
        r.out,
        "trelvo-batch: 2 files: 1 ok, 1 findings, 0 failed, 0 up to date; 2 records, 1 line left out\n");
    r = runBatch({"--report", path("a.jsonl")});
    EXPECT_EQ(r.status, 0);
    spit(path("c.jsonl"), "{\"file\":\"c.nav\"}\n");
    r = runBatch({"--report", path("a.jsonl"), path("c.jsonl")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-batch: " + utf8(path("c.jsonl")) + ":1: not a line of trelvo-batch --json\n");
}

// An output is never the text itself, nor a file it links to.
TEST_F(Cli, BatchRefusesAnOutputThatWouldDestroyTheText) {
    const std::string text = "10 1 2 3 4 5 6\n";
    spit(path("t.bin"), text);
    Result r = runBatch({"1", path("t.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("trelvo-batch: " + utf8(path("t.bin")) + ": "), std::string::npos);
    EXPECT_EQ(slurp(path("t.bin")), text);
    // Two texts with one output: the second is refused.
    spit(path("a.nav"), text);
    spit(path("a.txt"), text);
    r = runBatch({"1", path("a.nav"), path("a.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "trelvo-batch: " + utf8(path("a.bin")) + ": the output of " + utf8(path("a.nav")) + " too\n");
    EXPECT_EQ(slurp(path("a.bin")).size(), 172u);
}

TEST_F(Cli, BatchCommandLine) {
    Result r = runBatch({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-batch: missing day operand\nTry 'trelvo-batch --help' for more information.\n");
    r = runBatch({"12"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-batch: missing file operand\nTry 'trelvo-batch --help' for more information.\n");
    r = runBatch({"x", "a.nav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trelvo-batch: 'x' is not a day (a whole number)\n"
                     "Try 'trelvo-batch --help' for more information.\n");
    r = runBatch({"--jobs=0", "1", "a.nav"});
    EXPECT_EQ(r.status, 1);
    r = runBatch({"--bogus", "1", "a.nav"});
    EXPECT_EQ(
        r.err,
        "trelvo-batch: unrecognized option '--bogus'\nTry 'trelvo-batch --help' for more information.\n");
    r = runBatch({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: trelvo-batch [OPTION]... DAY FILE...\n", 0), 0u);
    r = runBatch({"--version"});
    EXPECT_EQ(r.out, "trelvo-batch " TRELVO_VERSION "\n");
    // A day below zero after "--".
    spit(path("a.nav"), "10 1 2 3 4 5 6\n");
    r = runBatch({"--", "-2", path("a.nav")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(path("a.bin")).substr(0, 4), std::string("\xff\xff\xff\xfe", 4));
}

#ifndef _WIN32
// A signal in the middle of a file: no output of it, not even a temporary
// one, and the status of the signal.
TEST_F(Cli, AnInterruptedBatchLeavesNoPartialOutput) {
    const std::string text = manySamples();
    fs::create_directory(path("out"));
    Child child = launch(TRELVO_BATCH_BINARY, {"--out", path("out"), "3", "/dev/stdin"}, stdinPiped({}));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.feed(std::string_view(text).substr(0, text.size() * 2 / 3)));
    awaitIdle(child, path("out/.stdin.bin.trelvo-batch-part"));
    EXPECT_GT(fs::file_size(path("out/.stdin.bin.trelvo-batch-part")), 0u);
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(), 128 + SIGTERM);
    child.closeFeed();
    EXPECT_EQ(fromText(slurp(path(".stderr"))), "trelvo-batch: interrupted by SIGTERM\n");
    EXPECT_TRUE(fs::is_empty(path("out")));
}
#endif

} // namespace
