// Black-box tests of trelvo: the conversion from the command line, its refusals, messages,
// signals and exit statuses, and names in any script (for every program).

#include "command_harness.hpp"

using namespace command_harness;

namespace {

const std::string kUsage = "Convert KAVO egi data to ORVEL binary attitude data format.\n\ntrelvo "
                           "<inputfile> <outputfile> <day>\n\n";

TEST_F(Cli, WrongNumberOfArgumentsShowsUsage) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n");
    const std::vector<std::vector<Arg>> argumentLists = {
        {},
        {path("in.nav")},
        {path("in.nav"), path("out.bin")},
        {path("in.nav"), path("out.bin"), "1", "2"},
    };
    for (const auto& args : argumentLists) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kUsage);
        EXPECT_FALSE(fs::exists(path("out.bin")));
    }
}

TEST_F(Cli, ConvertsAndPrintsTheSpan) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n");
    const Result r = run({path("in.nav"), path("out.bin"), "123"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1030 0_1030 0\n");
    EXPECT_EQ(r.err, "");
    const std::string bytes = slurp(path("out.bin"));
    ASSERT_EQ(bytes.size(), 172u);
    EXPECT_EQ(bytes.substr(0, 20),
              std::string("\x00\x00\x00\x7B\x00\x00\x93\xA8\x00\x00\x00\x00\x3F\xF0\0\0\0\0\0\0", 20));
}

TEST_F(Cli, ConvertsTheShippedExample) {
    const Result r = run({TRELVO_EXAMPLES "/sample.nav", path("out.bin"), "123"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "1330 0_133059\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 172u * 300);
}

TEST_F(Cli, CrLfReadsLikeLf) {
    const std::string text = "13.5 1 2 3 4 5 6\n13.75 1 2 3 4 5 6 trailing text\n";
    spit(path("lf.nav"), text);
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    spit(path("crlf.nav"), crlf);
    const Result fromLf = run({path("lf.nav"), path("lf.bin"), "9"});
    const Result fromCrLf = run({path("crlf.nav"), path("crlf.bin"), "9"});
    EXPECT_EQ(fromLf.out, "1330 0_1345 0\n");
    EXPECT_EQ(fromCrLf.out, fromLf.out);
    EXPECT_EQ(slurp(path("lf.bin")).size(), 2u * 172);
    EXPECT_EQ(slurp(path("crlf.bin")), slurp(path("lf.bin")));
}

// Files are bytes on every system: 0x1A does not end the input, and a record
// byte 0x0A (day 10) is written as it is, never as CR LF.
TEST_F(Cli, FilesAreBytesUntranslated) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6 \x1a rest\n11 1 2 3 4 5 6\n");
    const Result r = run({path("in.nav"), path("out.bin"), "10"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "1030 0_11 0 0\n");
    const std::string bytes = slurp(path("out.bin"));
    ASSERT_EQ(bytes.size(), 2u * 172);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\x0a", 4));
    EXPECT_EQ(bytes.substr(172, 4), std::string("\0\0\0\x0a", 4));
}

// Large enough that the pipe delivers it in many reads.
TEST_F(Cli, ReadsFromAPipeLikeAFile) {
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += std::to_string(10 + i / 10000.0) + " 1 2 3 4 5 6\n";
    }
    spit(path("in.nav"), text);
    const Result fromFile = run({path("in.nav"), path("file.bin"), "9"});
    const Result fromPipe = run({"/dev/stdin", path("pipe.bin"), "9"}, stdinPiped(text));
    EXPECT_EQ(fromPipe.status, 0);
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(slurp(path("pipe.bin")).size(), 40000u * 172);
    EXPECT_EQ(slurp(path("pipe.bin")), slurp(path("file.bin")));
}

TEST_F(Cli, AnEmptyInputGivesAnEmptyOutputAndTheInitialSpan) {
    spit(path("in.nav"), " \n\n");
    spit(path("out.bin"), "old contents");
    const Result r = run({path("in.nav"), path("out.bin"), "abc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "24 036_ 0 0-36\n");
    EXPECT_EQ(slurp(path("out.bin")), "");
}

TEST_F(Cli, AnInputEndingInsideASampleCompletes) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n13 1 2");
    const Result r = run({path("in.nav"), path("out.bin"), "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "12 0 0_12 0 0\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 172u);
}

// Whatever path names it, an output that is the input is refused before a
// byte of it is lost: the same path, a relative one, a hard link, and on
// Windows the name in other case and its 8.3 short name.
TEST_F(Cli, RefusesToOverwriteItsInput) {
    const std::string text = "12 1 2 3 4 5 6\n";
    const std::string name = "a long input name.nav";
    spit(path(name), text);
    fs::create_hard_link(path(name), path("hard.nav"));
    std::vector<fs::path> outputs = {path(name), path("hard.nav"), fs::path(".") / name};
    if (kWindows) {
        outputs.push_back(path("A LONG INPUT NAME.NAV"));
        const fs::path shortName = shortPath(path(name));
        if (shortName != path(name)) {
            outputs.push_back(shortName);
        } else {
            std::cout << "note: this volume has no 8.3 short names; that case is not run\n";
        }
    }
    for (const fs::path& output : outputs) {
        SCOPED_TRACE(output);
        const Result r = run({path(name), output, "1"}, startingIn(dir));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "trelvo: " + output.string() + ": output is the same file as the input\n");
        EXPECT_EQ(slurp(path(name)), text);
    }
}

TEST_F(Cli, RefusesToOverwriteItsInputThroughASymbolicLink) {
    if (kWindows) {
        GTEST_SKIP() << "symbolic links need a privilege on Windows";
    }
    const std::string text = "12 1 2 3 4 5 6\n";
    spit(path("in.nav"), text);
    fs::create_symlink(path("in.nav"), path("soft.nav"));
    const Result r = run({path("in.nav"), path("soft.nav"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("soft.nav").string() + ": output is the same file as the input\n");
    EXPECT_EQ(slurp(path("in.nav")), text);
}

// The span line goes to standard output: an output that is standard output
// itself would have records and span line mixed, or the span line written
// over the first record.
TEST_F(Cli, RefusesAnOutputThatIsStandardOutput) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    for (const std::string& output : {path("out.bin").string(), std::string("/dev/stdout"),
                                      std::string("/dev/fd/1"), std::string("/proc/self/fd/1")}) {
        SCOPED_TRACE(output);
        const Result r = run({path("in.nav"), output, "1"}, stdoutTo(path("out.bin")));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo: " + output + ": output is standard output, where the time span goes\n");
        EXPECT_EQ(slurp(path("out.bin")), ""); // neither records nor a span line
    }
}

// Its names are refused whatever standard output is: a device (a terminal
// would turn each record byte 0x0A into CR LF), a pipe. Standard error too,
// where the messages go, by name and as the same file.
TEST_F(Cli, RefusesTheStandardStreamsByName) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    spit(path("bad.nav"), "x\n");
    const fs::path device = kWindows ? fs::path("NUL") : fs::path("/dev/null");
    for (const std::string output : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(output);
        const Result r = run({path("in.nav"), output, "1"}, stdoutTo(device));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo: " + output + ": output is standard output, where the time span goes\n");
    }
    for (const std::string output : {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"}) {
        SCOPED_TRACE(output);
        const Result r = run({path("bad.nav"), output, "1"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo: " + output + ": output is standard error, where the messages go\n");
        EXPECT_EQ(r.out, "");
    }
    // Standard error is a file here: the tool's own .stderr.
    const Result r = run({path("in.nav"), path(".stderr"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "trelvo: " + path(".stderr").string() + ": output is standard error, where the messages go\n");
}

TEST_F(Cli, AnUnreadableInputLeavesTheOutputAlone) {
    spit(path("out.bin"), "earlier output");
    fs::create_directory(path("dir.nav"));
    // A path is shown as it is, but for control bytes.
    const std::string awkward = path("a\"b\\c\td").string();
    Result r = run({awkward, path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    // No Windows name may hold a quote or a tab.
    const std::string reason = kWindows ? "not a valid file name" : "no such file or directory";
    EXPECT_EQ(r.err, "trelvo: " + path("a\"b\\c\\x09d").string() + ": " + reason + "\n");
    // A closed standard input is no empty one.
    r = run({"/dev/stdin", path("out.bin"), "1"}, stdinClosed());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: /dev/stdin: bad file descriptor\n");
    EXPECT_EQ(r.out, "");
    r = run({path("dir.nav"), path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("dir.nav").string() + ": is a directory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(path("out.bin")), "earlier output");
    r = run({path("missing.nav"), path("new.bin"), "1"});
    EXPECT_FALSE(fs::exists(path("new.bin")));
}

TEST_F(Cli, OutputFailuresAreReported) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    Result r = run({path("in.nav"), path("no/such/dir/out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trelvo: " + path("no/such/dir/out.bin").string() + ": no such file or directory\n");

    fs::create_directory(path("out.dir"));
    r = run({path("in.nav"), path("out.dir"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("out.dir").string() + ": is a directory\n");

    // The superuser of a POSIX system writes to a read-only file.
    if (kWindows || !isSuperuser()) {
        spit(path("read-only.bin"), "kept");
        fs::permissions(path("read-only.bin"),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        r = run({path("in.nav"), path("read-only.bin"), "1"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo: " + path("read-only.bin").string() + ": permission denied\n");
        EXPECT_EQ(slurp(path("read-only.bin")), "kept");
        fs::permissions(path("read-only.bin"), fs::perms::owner_write,
                        fs::perm_options::add); // Windows removes it then
    }
}

TEST_F(Cli, AFullDeviceFailsTheRun) {
    if (kWindows || !fs::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full, a device that is always full";
    }
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    Result r = run({path("in.nav"), "/dev/full", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trelvo: /dev/full: no space left on device\n");

    // The span line.
    r = run({path("in.nav"), path("out.bin"), "1"}, stdoutTo("/dev/full"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: standard output: no space left on device\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 172u);

    // trelvo-dump's lines: it stops at the first failed write and says so once.
    const std::string text = manySamples();
    spit(path("big.nav"), text);
    ASSERT_EQ(run({path("big.nav"), path("big.bin"), "1"}).status, 0);
    r = runDump({path("big.bin"), path("big.bin")}, stdoutTo("/dev/full"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-dump: standard output: no space left on device\n");
}

#ifdef _WIN32
// Another program holds the output open and shares it with nobody: a case
// of Windows alone, where a file open elsewhere may be locked against others.
TEST_F(Cli, AnOutputInUseElsewhereIsReported) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    spit(path("held.bin"), "kept");
    const HANDLE held = ::CreateFileW(path("held.bin").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Result r = run({path("in.nav"), path("held.bin"), "1"});
    ::CloseHandle(held);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trelvo: " + path("held.bin").string() + ": file is in use by another program\n");
    EXPECT_EQ(slurp(path("held.bin")), "kept");
}
#endif

// A write that stops part way (a full disk, a file-size limit) leaves the
// output cut back to its last whole record, and says why.
TEST_F(Cli, AnOutputLimitLeavesWholeRecords) {
    if (kWindows) {
        GTEST_SKIP() << "Windows has no file-size limit (ulimit -f)";
    }
    std::string text;
    for (int i = 1; i <= 3000; ++i) {
        text += std::to_string(i / 200.0 + 1) + " 1 2 3 4 5 6\n";
    }
    spit(path("in.nav"), text);
    const Result r = run({path("in.nav"), path("out.bin"), "1"}, fileSizeLimit(300000));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trelvo: " + path("out.bin").string() + ": file too large\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 300000u / 172 * 172);
}

TEST_F(Cli, AMalformedNumberStopsTheRun) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n13 1 2 3 4 5 6\n\n14 1 2\n3 4,5 6\n15 1 2 3 4 5 6\n");
    Result r = run({path("in.nav"), path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trelvo: " + path("in.nav").string() + ":5: not a number: \",5\"\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 2u * 172);

    spit(path("in.nav"), "12 1 2 3 4 5 6\n\x01\xff\"\\" + std::string(60, 'a') + "\n");
    r = run({path("in.nav"), path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("in.nav").string() + ":2: not a number: \"\\x01\\xff\\\"\\\\" +
                         std::string(36, 'a') + "...\"\n");

    // A failure before the first record leaves the output as it was.
    spit(path("in.nav"), "12 1 2 3 4 5 1e400\n");
    spit(path("out.bin"), "earlier output");
    r = run({path("in.nav"), path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("in.nav").string() + ":1: number out of range: \"1e400\"\n");
    EXPECT_EQ(slurp(path("out.bin")), "earlier output");
}

// The arguments swapped: the binary output of an earlier run given as the
// input, the navigation text as the output. The text keeps its bytes, and an
// output that was absent is not created.
TEST_F(Cli, AnInputFailingBeforeItsFirstRecordLeavesTheOutputAlone) {
    const std::string text = "12 1 2 3 4 5 6\n13 1 2 3 4 5 6\n";
    spit(path("day.nav"), text);
    ASSERT_EQ(run({path("day.nav"), path("day.bin"), "123"}).status, 0);
    Result r = run({path("day.bin"), path("day.nav"), "123"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("trelvo: " + path("day.bin").string() + ":1: not a number: ", 0), 0u) << r.err;
    EXPECT_EQ(slurp(path("day.nav")), text);

    r = run({path("day.bin"), path("new.nav"), "123"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(path("new.nav")));

    // Zero-time samples give no record either; the output is created or
    // truncated once a record is written, or when the run completes.
    spit(path("zero.nav"), "0 1 2 3 4 5 6\nx\n");
    r = run({path("zero.nav"), path("day.nav"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(slurp(path("day.nav")), text);
    spit(path("zero.nav"), "0 1 2 3 4 5 6\n");
    r = run({path("zero.nav"), path("new.bin"), "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(path("new.bin")));
    EXPECT_EQ(fs::file_size(path("new.bin")), 0u);
    spit(path("one.nav"), "12 1 2 3 4 5 6\nx\n");
    r = run({path("one.nav"), path("day.nav"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(fs::file_size(path("day.nav")), 172u);
}

TEST_F(Cli, AClosedStandardOutputFailsTheSpanLine) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    const Result r = run({path("in.nav"), path("out2.bin"), "1"}, stdoutClosed());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: standard output: bad file descriptor\n");
    EXPECT_EQ(fs::file_size(path("out2.bin")), 172u); // the span line did not land in it
}

// A run killed mid-way leaves the records of its full output buffers: whole
// records, of the first samples, in input order. The tool is killed while it
// waits for input, after its output has reached a known length.
TEST_F(Cli, AKilledRunLeavesWholeRecordsInOrder) {
    const std::string text = manySamples();
    spit(path("all.nav"), text);
    ASSERT_EQ(run({path("all.nav"), path("all.bin"), "3"}).status, 0);
    const std::string complete = slurp(path("all.bin"));

    Child child = launch(TRELVO_BINARY, {"/dev/stdin", path("killed.bin"), "3"}, stdinPiped({}));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.feed(std::string_view(text).substr(0, text.size() / 2)));
    // Wait until the output has stopped growing for a while: the tool has
    // written what it can and waits for more input.
    std::uintmax_t size = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int still = 0; still < 20 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::uintmax_t now = slurp(path("killed.bin")).size();
        still = now == size && now > 0 ? still + 1 : 0;
        size = now;
    }
    child.kill();
    const int status = child.wait();
    child.closeFeed();
    ASSERT_EQ(status, kKilled);
    ASSERT_GT(size, 0u) << "the tool wrote nothing within the deadline";

    const std::string killed = slurp(path("killed.bin"));
    EXPECT_EQ(killed.size(), size);
    EXPECT_EQ(killed.size() % 172, 0u);
    EXPECT_EQ(killed, complete.substr(0, killed.size()));
}

#ifndef _WIN32
// Ctrl-C, a closed terminal, a scheduler's stop: the output keeps its whole
// records, a message says the run was interrupted, and the status is
// 128 + the signal's number, as a shell shows a process that it ended.
TEST_F(Cli, ASignalEndsTheRunWithWholeRecords) {
    const std::string text = manySamples();
    spit(path("all.nav"), text);
    ASSERT_EQ(run({path("all.nav"), path("all.bin"), "3"}).status, 0);
    const std::string complete = slurp(path("all.bin"));

    for (const auto& [number, name] :
         {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const fs::path out = path(std::string(name) + ".bin");
        Child child = launch(TRELVO_BINARY, {"/dev/stdin", out, "3"}, stdinPiped({}));
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.feed(std::string_view(text).substr(0, text.size() * 2 / 3)));
        awaitIdle(child, out);
        child.signal(number);
        const int status = child.wait();
        child.closeFeed();
        EXPECT_EQ(status, 128 + number);
        EXPECT_EQ(fromText(slurp(path(".stderr"))),
                  "trelvo: " + out.string() + ": interrupted by " + name + "\n");
        EXPECT_EQ(slurp(path(".stdout")), "");
        const std::string left = slurp(out);
        EXPECT_GT(left.size(), 0u);
        EXPECT_EQ(left.size() % 172, 0u);
        EXPECT_EQ(left, complete.substr(0, left.size()));
    }

    // Before its first record the output is left as it was.
    spit(path("kept.bin"), "earlier output");
    Child child = launch(TRELVO_BINARY, {"/dev/stdin", path("kept.bin"), "3"}, stdinPiped({}));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.feed("12 1 2"));
    awaitIdle(child, path("kept.bin"));
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(), 128 + SIGTERM);
    EXPECT_EQ(slurp(path("kept.bin")), "earlier output");
}

// A signal that the parent ignores (nohup ignores SIGHUP, a shell's
// background job SIGINT) stays ignored: the run goes on to its end.
TEST_F(Cli, ASignalIgnoredByTheParentStaysIgnored) {
    const std::string text = manySamples();
    spit(path("all.nav"), text);
    ASSERT_EQ(run({path("all.nav"), path("all.bin"), "3"}).status, 0);
    const std::string complete = slurp(path("all.bin"));

    for (const auto& [number, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const fs::path out = path(std::string(name) + "-ignored.bin");
        // The child inherits the ignored disposition, as from nohup or a shell.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        struct sigaction previous {};
        ASSERT_EQ(::sigaction(number, &ignore, &previous), 0);
        Child child = launch(TRELVO_BINARY, {"/dev/stdin", out, "3"}, stdinPiped({}));
        (void)::sigaction(number, &previous, nullptr);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.feed(std::string_view(text).substr(0, text.size() / 2)));
        awaitIdle(child, out);
        child.signal(number);
        ASSERT_TRUE(child.feed(std::string_view(text).substr(text.size() / 2)));
        child.closeFeed();
        EXPECT_EQ(child.wait(), 0);
        EXPECT_EQ(slurp(path(".stderr")), "");
        EXPECT_EQ(slurp(out), complete);
    }
}

// A read that fails within a line: a terminal whose other side has closed
// fails the read with EIO. The text so far ends inside the second line's
// "67": no record comes from the cut "6".
TEST_F(Cli, AReadFailingWithinALineWritesNoRecordForIt) {
    if (std::initializer_list<const char*>{TRELVO_EMULATOR}.size() > 0) {
        GTEST_SKIP() << "the tool runs under an emulator here; the reader's unit tests cover the case";
    }
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    const std::string terminal = ::ptsname(controller);
    // Held open by the test too, to see when the tool has read everything.
    const int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ::fcntl(controller, F_SETFD, FD_CLOEXEC); // the tool must not hold it open
    struct termios raw {};
    ASSERT_EQ(::tcgetattr(held, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(held, TCSANOW, &raw), 0);

    Child child = launch(TRELVO_BINARY, {terminal, path("out.bin"), "1"}, {});
    ASSERT_TRUE(child.started());
    const std::string_view text = "5 1 2 3 4 5 6\n5 1 2 3 4 5 6";
    ASSERT_EQ(::write(controller, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Wait until the tool has taken the text and waits for more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int unread = 1;
    for (int still = 0; still < 10 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::ioctl(held, FIONREAD, &unread);
        still = unread == 0 && processState(child.pid()) == 'S' ? still + 1 : 0;
    }
    ::close(controller);
    const int status = child.wait();
    ::close(held);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(fromText(slurp(path(".stderr"))), "trelvo: " + terminal + ":2: input/output error\n");
    spit(path("one.nav"), "5 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("one.nav"), path("one.bin"), "1"}).status, 0);
    EXPECT_EQ(slurp(path("out.bin")), slurp(path("one.bin")));
}

// A pipe whose reader has gone: as the output file, a failed write like
// any other (message, status 2); as standard output, the Unix convention:
// the tool ends by SIGPIPE, with no message.
TEST_F(Cli, APipeWithoutAReader) {
    const std::string text = manySamples();
    spit(path("in.nav"), text);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Child child = launch(TRELVO_BINARY, {path("in.nav"), path("fifo"), "1"}, {});
    ASSERT_TRUE(child.started());
    // Read a little of the first write, then go.
    char some[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::read(reader, some, sizeof some) <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(reader);
    EXPECT_EQ(child.wait(), 2);
    EXPECT_EQ(fromText(slurp(path(".stderr"))), "trelvo: " + path("fifo").string() + ": broken pipe\n");

    const Result r = run({path("in.nav"), path("out.bin"), "1"}, stdoutBroken());
    EXPECT_EQ(r.status, kKilled);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs::file_size(path("out.bin")), 20000u * 172); // the records were all written
}
#endif

// Names outside any single-byte code page, with spaces: Greek "δείγμα αβγ"
// and Japanese "東京 出力". Windows' narrow-character file calls cannot
// spell them.
TEST_F(Cli, FileNamesInAnyScript) {
    const fs::path input = dir / fs::path(u8"\u03b4\u03b5\u03af\u03b3\u03bc\u03b1 \u03b1\u03b2\u03b3.nav");
    const fs::path output = dir / fs::path(u8"\u6771\u4eac \u51fa\u529b.bin");
    spit(input, "10.5 1 2 3 4 5 6\n");
    Result r = run({input, output, "123"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "1030 0_1030 0\n");
    EXPECT_EQ(fs::file_size(output), 172u);
    r = runDump({"--csv", output});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "0,123,37800,0,10:30:00.000000,1,2,6,4,5,10665000.000000\n");

    // In a message the name is as the user wrote it, as UTF-8 to a file.
    r = run({input, input, "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + utf8(input) + ": output is the same file as the input\n");
}

// A name in a message and in the dump's table: valid UTF-8 as it is; the
// bytes of control characters (C0 up to 0x1F, DEL, C1 as UTF-8, the
// bidirectional controls) and bytes that are not UTF-8 escaped.
TEST_F(Cli, NamesShownAsWrittenButForControls) {
    struct Case {
        std::string name;  // as the user wrote it, UTF-8
        std::string shown; // as a message shows it
        bool anyWindowsName;
    };
    const Case cases[] = {
        {"\xc3\x85lesund \xe2\x80\x93 \xce\xb4.nav", "\xc3\x85lesund \xe2\x80\x93 \xce\xb4.nav", true},
        {"a b~.nav", "a b~.nav", true},
        {"a\x1f"
         "b.nav",
         "a\\x1fb.nav", false},
        {"a\x7f"
         "b.nav",
         "a\\x7fb.nav", true},
        {"a\xc2\x85"
         "b.nav",
         "a\\xc2\\x85b.nav", true},
        {"abc\xe2\x80\xae"
         "van.nav",
         "abc\\xe2\\x80\\xaevan.nav", true},
        {"a\xff"
         "b\xc3.nav",
         "a\\xffb\\xc3.nav", false},
    };
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n");
    ASSERT_EQ(run({path("in.nav"), path("one.bin"), "45"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (kWindows && !c.anyWindowsName) {
            continue; // Windows names are UTF-16 and hold no control character
        }
        const std::string missing = utf8(dir) + (kWindows ? "\\" : "/") + c.name;
        const std::string shown = utf8(dir) + (kWindows ? "\\" : "/") + c.shown;
        Result r = run({missing, path("out.bin"), "1"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo: " + shown + ": no such file or directory\n");

        // The dump's table aligns the column by characters, not bytes.
        const fs::path copy = dir / fs::path(std::u8string(c.name.begin(), c.name.end()));
        fs::copy_file(path("one.bin"), copy);
        r = runDump({copy, path("one.bin")});
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> lines;
        for (std::size_t at = 0, end = 0; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
            lines.push_back(r.out.substr(at, end - at));
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].substr(0, shown.size() + 1), shown + " ");
        const auto columns = [](const std::string& text) {
            return std::count_if(text.begin(), text.end(),
                                 [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; });
        };
        EXPECT_EQ(columns(lines[0]), columns(lines[1]));
        EXPECT_EQ(columns(lines[1]), columns(lines[2]));
        fs::remove(copy);
    }
}

#ifndef _WIN32
// /dev/stdin names no stream that a program writes its own text to: as an
// output it is the file that standard input is, refused where that is the
// input and written where it is another file, never refused in the words
// of standard output or standard error. trelvo-check reads on after its
// cleaned text is refused: the refused output, the very pipe it reads, is
// closed at once, or the pipe's end would never come. (On Windows
// /dev/stdin is standard input's own handle, which no program writes.)
TEST_F(Cli, StandardInputAsAnOutputIsTheFileItIs) {
    const std::string text = "12 1 2 3 4 5 6\n";
    spit(path("in.nav"), text);
    Result r = run({"/dev/stdin", "/dev/stdin", "1"}, stdinPiped(text));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: /dev/stdin: output is the same file as the input\n");
    r = run({path("in.nav"), "/dev/stdin", "1"}, stdinPiped(""));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "12 0 0_12 0 0\n");

    Child child = launch(TRELVO_CHECK_BINARY, {"--brief", "--clean=/dev/stdin", "-"}, stdinPiped({}));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.feed(text));
    child.closeFeed();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (processState(child.pid()) != 'Z' && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool ended = processState(child.pid()) == 'Z';
    if (!ended) {
        child.kill();
    }
    const int status = child.wait();
    ASSERT_TRUE(ended) << "trelvo-check waited for the end of the pipe it holds open";
    EXPECT_EQ(status, 2);
    EXPECT_EQ(fromText(slurp(path(".stderr"))),
              "trelvo-check: /dev/stdin: output is the same file as the input\n");
}
#endif

} // namespace
