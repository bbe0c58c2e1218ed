// Black-box tests of the built trelvo: arguments, files, standard output,
// standard error and exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Redirect {
    std::optional<std::string> piped;    // standard input from a pipe fed with these bytes
    std::optional<std::string> output;   // standard output to this file
    bool closeOutput = false;            // standard output closed
    bool closeInput = false;             // standard input closed
    std::optional<rlim_t> fileSizeLimit; // ulimit -f, in bytes
};

Redirect stdinPiped(const std::string& bytes) {
    Redirect r;
    r.piped = bytes;
    return r;
}

Redirect stdoutTo(const std::string& file) {
    Redirect r;
    r.output = file;
    return r;
}

Redirect stdinClosed() {
    Redirect r;
    r.closeInput = true;
    return r;
}

Redirect fileSizeLimit(rlim_t bytes) {
    Redirect r;
    r.fileSizeLimit = bytes;
    return r;
}

Redirect stdoutClosed() {
    Redirect r;
    r.closeOutput = true;
    return r;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "trelvo-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path path(const std::string& name) const { return dir / name; }

    Result run(const std::vector<std::string>& args, const Redirect& redirect = {}) const {
        return start(TRELVO_BINARY, args, redirect);
    }

    Result runDump(const std::vector<std::string>& args) const { return start(TRELVO_DUMP_BINARY, args, {}); }

    Result start(const char* program, const std::vector<std::string>& args, const Redirect& redirect) const {
        const Started started = launch(program, args, redirect);
        if (started.child < 0) {
            return {-1, "", "fork or pipe failed"};
        }
        if (redirect.piped) {
            const std::string& bytes = *redirect.piped;
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t written = ::write(started.feed, bytes.data() + done, bytes.size() - done);
                if (written <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(written);
            }
            ::close(started.feed);
        }
        const int status = wait(started);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                redirect.output ? std::string() : slurp(path(".stdout")), slurp(path(".stderr"))};
    }

    // A started tool, and with a piped standard input the pipe's end that
    // feeds it.
    struct Started {
        pid_t child;
        int feed;
    };

    Started launch(const char* program, const std::vector<std::string>& args,
                   const Redirect& redirect) const {
        const fs::path outFile = path(".stdout");
        const fs::path errFile = path(".stderr");
        int pipeEnds[2] = {-1, -1};
        if (redirect.piped && ::pipe(pipeEnds) != 0) {
            return {-1, -1};
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const int in = redirect.piped ? pipeEnds[0] : ::open("/dev/null", O_RDONLY);
            const int out = ::open(redirect.output.value_or(outFile.string()).c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (redirect.piped) {
                ::close(pipeEnds[1]); // else the pipe never ends
            }
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (redirect.closeOutput) {
                ::close(1);
            }
            if (redirect.closeInput) {
                ::close(0);
            }
            if (redirect.fileSizeLimit) {
                const struct rlimit limit = {*redirect.fileSizeLimit, *redirect.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv;
            for (const char* word : std::initializer_list<const char*>{TRELVO_EMULATOR}) {
                argv.push_back(const_cast<char*>(word)); // the emulator and its options, if any
            }
            argv.push_back(const_cast<char*>(program));
            for (const auto& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (redirect.piped) {
            ::close(pipeEnds[0]);
        }
        return {child, pipeEnds[1]};
    }

    static int wait(const Started& started) {
        int status = 0;
        ::waitpid(started.child, &status, 0);
        return status;
    }

    fs::path dir;
};

const std::string kUsage = "Convert KAVO egi data to ORVEL binary attitude data format.\n\ntrelvo "
                           "<inputfile> <outputfile> <day>\n\n";

TEST_F(Cli, WrongNumberOfArgumentsShowsUsage) {
    spit(path("in.nav"), "10.5 1 2 3 4 5 6\n");
    const std::vector<std::vector<std::string>> argumentLists = {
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

TEST_F(Cli, RefusesToOverwriteItsInput) {
    const std::string text = "12 1 2 3 4 5 6\n";
    spit(path("in.nav"), text);
    fs::create_hard_link(path("in.nav"), path("hard.nav"));
    fs::create_symlink(path("in.nav"), path("soft.nav"));
    const fs::path relative = fs::path(".") / fs::relative(path("in.nav"), fs::current_path());
    for (const fs::path& output : {path("in.nav"), path("hard.nav"), path("soft.nav"), relative}) {
        SCOPED_TRACE(output);
        const Result r = run({path("in.nav"), output, "1"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "trelvo: " + output.string() + ": output is the same file as the input\n");
        EXPECT_EQ(slurp(path("in.nav")), text);
    }
}

// The span line goes to standard output: an output that is standard output
// itself would have records and span line mixed, or the span line written
// over the first record.
TEST_F(Cli, RefusesAnOutputThatIsStandardOutput) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    for (const std::string& output : {path("out.bin").string(), std::string("/dev/stdout")}) {
        SCOPED_TRACE(output);
        const Result r = run({path("in.nav"), output, "1"}, stdoutTo(path("out.bin")));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "trelvo: " + output + ": output is standard output, where the time span goes\n");
        EXPECT_EQ(slurp(path("out.bin")), ""); // neither records nor a span line
    }
}

TEST_F(Cli, AnUnreadableInputLeavesTheOutputAlone) {
    spit(path("out.bin"), "earlier output");
    fs::create_directory(path("dir.nav"));
    // A path is shown as it is, but for control bytes.
    const std::string awkward = path("a\"b\\c\td").string();
    Result r = run({awkward, path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("a\"b\\c\\x09d").string() + ": no such file or directory\n");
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

    r = run({path("in.nav"), "/dev/full", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trelvo: /dev/full: no space left on device\n");

    fs::create_directory(path("out.dir"));
    r = run({path("in.nav"), path("out.dir"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("out.dir").string() + ": is a directory\n");
}

// A write that stops part way (a full disk, a file-size limit) leaves the
// output cut back to its last whole record, and says why.
TEST_F(Cli, AnOutputLimitLeavesWholeRecords) {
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

    spit(path("in.nav"), "12 1 2 3 4 5 1e400\n");
    r = run({path("in.nav"), path("out.bin"), "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: " + path("in.nav").string() + ":1: number out of range: \"1e400\"\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 0u);
}

TEST_F(Cli, AnUnwritableSpanLineFails) {
    spit(path("in.nav"), "12 1 2 3 4 5 6\n");
    Result r = run({path("in.nav"), path("out.bin"), "1"}, stdoutTo("/dev/full"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: standard output: no space left on device\n");
    EXPECT_EQ(fs::file_size(path("out.bin")), 172u);

    r = run({path("in.nav"), path("out2.bin"), "1"}, stdoutClosed());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo: standard output: bad file descriptor\n");
    EXPECT_EQ(fs::file_size(path("out2.bin")), 172u); // the span line did not land in it
}

// A run killed mid-way leaves the records of its full output buffers: whole
// records, of the first samples, in input order. The tool is killed while it
// waits for input, after its output has reached a known length.
TEST_F(Cli, AKilledRunLeavesWholeRecordsInOrder) {
    std::string text;
    for (int i = 1; i <= 20000; ++i) {
        text += std::to_string(10 + i / 1000.0) + " " + std::to_string(i) + " 2 3 4 5 6\n";
    }
    spit(path("all.nav"), text);
    ASSERT_EQ(run({path("all.nav"), path("all.bin"), "3"}).status, 0);
    const std::string complete = slurp(path("all.bin"));

    const Started started = launch(TRELVO_BINARY, {"/dev/stdin", path("killed.bin"), "3"}, stdinPiped({}));
    ASSERT_GE(started.child, 0);
    const std::size_t half = text.size() / 2;
    ASSERT_EQ(::write(started.feed, text.data(), half), static_cast<ssize_t>(half));
    // Wait until the output has stopped growing for a while: the tool has
    // written what it can and waits for more input.
    std::uintmax_t size = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int still = 0; still < 20 && std::chrono::steady_clock::now() < deadline;) {
        ::usleep(20000);
        const std::uintmax_t now = fs::exists(path("killed.bin")) ? fs::file_size(path("killed.bin")) : 0;
        still = now == size && now > 0 ? still + 1 : 0;
        size = now;
    }
    ::kill(started.child, SIGKILL);
    const int status = wait(started);
    ::close(started.feed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(size, 0u) << "the tool wrote nothing within the deadline";

    const std::string killed = slurp(path("killed.bin"));
    EXPECT_EQ(killed.size(), size);
    EXPECT_EQ(killed.size() % 172, 0u);
    EXPECT_EQ(killed, complete.substr(0, killed.size()));
}

// trelvo-dump shows what trelvo wrote: the CSV gives the input's values back.
TEST_F(Cli, DumpGivesTheConvertedValuesBack) {
    spit(path("in.nav"),
         "10.5 1 2 3 4 5 6\n12.3456789 0.25 -1.5 99 3.75 100 -0.125\n-1.2345 1e-310 -0 0 7 8 9\n");
    ASSERT_EQ(run({path("in.nav"), path("out.bin"), "45"}).status, 0);
    const Result r = runDump({"--csv", path("out.bin")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10\n"
                     "0,45,37800,0,10:30:00.000000,1,2,6,4,5\n"
                     "1,45,44444,444040,12:20:44.444040,0.25,-1.5,-0.125,3.75,100\n"
                     "2,45,-4444,-200000,-01:14:04.200000,1e-310,-0,9,7,8\n");
    const Result json = runDump({"--json", path("out.bin"), path("out.bin")});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("{\"file\":\"" + path("out.bin").string() + "\",\"record\":2,\"day\":45,"),
              std::string::npos);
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

    r = runDump({path("missing.bin"), path("out.bin")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trelvo-dump: " + path("missing.bin").string() + ": no such file or directory\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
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
    EXPECT_EQ(r.out.rfind("Usage: trelvo-dump [OPTION]... FILE...\n", 0), 0u);
    r = runDump({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "trelvo-dump " TRELVO_VERSION "\n");
}

} // namespace
