// Black-box tests of the built trelvo: arguments, files, standard output,
// standard error and exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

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

// What the tool wrote as text, with its line ends as on POSIX: on Windows
// every line of text must end in CR LF.
std::string fromText(const std::string& text) {
    if (!kWindows) {
        return text;
    }
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (lines.empty() || lines.back() != '\r') {
                ADD_FAILURE() << "a line of text ends without CR LF: \"" << text << '"';
            } else {
                lines.pop_back();
            }
        }
        lines.push_back(text[i]);
    }
    return lines;
}

struct Redirect {
    std::optional<std::string> piped;           // standard input from a pipe fed with these bytes
    std::optional<fs::path> output;             // standard output to this file
    bool closeOutput = false;                   // standard output closed
    bool closeInput = false;                    // standard input closed
    std::optional<std::uint64_t> fileSizeLimit; // ulimit -f, in bytes (POSIX only)
    std::optional<fs::path> workingDirectory;   // where the tool starts
    bool brokenOutput = false;                  // standard output a pipe without a reader (POSIX only)
};

Redirect stdinPiped(const std::string& bytes) {
    Redirect r;
    r.piped = bytes;
    return r;
}

Redirect stdoutTo(const fs::path& file) {
    Redirect r;
    r.output = file;
    return r;
}

Redirect stdinClosed() {
    Redirect r;
    r.closeInput = true;
    return r;
}

Redirect fileSizeLimit(std::uint64_t bytes) {
    Redirect r;
    r.fileSizeLimit = bytes;
    return r;
}

Redirect stdoutClosed() {
    Redirect r;
    r.closeOutput = true;
    return r;
}

#ifndef _WIN32
Redirect stdoutBroken() {
    Redirect r;
    r.brokenOutput = true;
    return r;
}
#endif

Redirect startingIn(const fs::path& directory) {
    Redirect r;
    r.workingDirectory = directory;
    return r;
}

// An argument for the tool: text, or a path as UTF-8.
struct Arg {
    Arg(const char* word) : text(word) {}
    Arg(std::string word) : text(std::move(word)) {}
    Arg(const fs::path& path) : text(utf8(path)) {}
    std::string text;
};

// The exit status of a tool that was killed.
constexpr int kKilled = -1;

// A started tool: its standard output and error go to files, and with a
// piped standard input the tests feed it.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const Redirect& redirect,
          const fs::path& outFile, const fs::path& errFile);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    bool started() const { return started_; }
    // Writes all bytes to the piped standard input.
    bool feed(std::string_view bytes);
    void closeFeed();
    void kill();
#ifndef _WIN32
    void signal(int number) {
        ::kill(pid_, number);
    }
    pid_t pid() const {
        return pid_;
    }
#endif
    // The exit status, or kKilled.
    int wait();

private:
    bool started_ = false;
    bool killed_ = false;
#ifdef _WIN32
    HANDLE process_ = nullptr;
    HANDLE feed_ = nullptr;
#else
    pid_t pid_ = -1;
    int feed_ = -1;
#endif
};

#ifdef _WIN32

std::wstring wide(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end())).wstring();
}

// One argument as the C runtime and CommandLineToArgvW split it again:
// quoted, with backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

HANDLE inheritable(const fs::path& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(file.wstring().c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The 8.3 short name of a file, or its path where the volume makes none.
fs::path shortPath(const fs::path& file) {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        ::GetShortPathNameW(file.wstring().c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) {
        return file;
    }
    buffer.resize(length);
    return buffer;
}

bool isSuperuser() {
    return false;
}

Child::Child(const std::string& program, const std::vector<std::string>& args, const Redirect& redirect,
             const fs::path& outFile, const fs::path& errFile) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = nullptr;
    if (redirect.piped) {
        if (::CreatePipe(&in, &feed_, &inherit, 0) == 0) {
            return;
        }
        ::SetHandleInformation(feed_, HANDLE_FLAG_INHERIT, 0); // else the pipe never ends
    } else if (!redirect.closeInput) {
        in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    }
    HANDLE out = redirect.closeOutput
                     ? nullptr
                     : inheritable(redirect.output.value_or(outFile), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(errFile, GENERIC_WRITE, CREATE_ALWAYS);

    std::wstring commandLine = quoted(wide(program));
    for (const auto& arg : args) {
        commandLine += L' ' + quoted(wide(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION information{};
    const std::wstring directory = redirect.workingDirectory ? redirect.workingDirectory->wstring() : L"";
    started_ = ::CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                directory.empty() ? nullptr : directory.c_str(), &startup, &information) != 0;
    for (const HANDLE handle : {in, out, err}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
    if (started_) {
        ::CloseHandle(information.hThread);
        process_ = information.hProcess;
    }
}

Child::~Child() {
    closeFeed();
    if (process_ != nullptr) {
        ::CloseHandle(process_);
    }
}

bool Child::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (::WriteFile(feed_, bytes.data(), piece, &written, nullptr) == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void Child::closeFeed() {
    if (feed_ != nullptr) {
        ::CloseHandle(feed_);
        feed_ = nullptr;
    }
}

void Child::kill() {
    killed_ = ::TerminateProcess(process_, 137) != 0;
}

int Child::wait() {
    ::WaitForSingleObject(process_, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process_, &status);
    return killed_ ? kKilled : static_cast<int>(status);
}

#else

fs::path shortPath(const fs::path& file) {
    return file;
}

bool isSuperuser() {
    return ::geteuid() == 0;
}

Child::Child(const std::string& program, const std::vector<std::string>& args, const Redirect& redirect,
             const fs::path& outFile, const fs::path& errFile) {
    int pipeEnds[2] = {-1, -1};
    if (redirect.piped && ::pipe(pipeEnds) != 0) {
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        const int in = redirect.piped ? pipeEnds[0] : ::open("/dev/null", O_RDONLY);
        const int out = ::open(redirect.output.value_or(outFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
        if (int ends[2]; redirect.brokenOutput && ::pipe(ends) == 0) {
            ::dup2(ends[1], 1);
            ::close(ends[0]);
            ::close(ends[1]);
            ::signal(SIGPIPE, SIG_DFL);
        }
        if (redirect.closeInput) {
            ::close(0);
        }
        if (redirect.fileSizeLimit) {
            const auto bytes = static_cast<rlim_t>(*redirect.fileSizeLimit);
            const struct rlimit limit = {bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (redirect.workingDirectory && ::chdir(redirect.workingDirectory->c_str()) != 0) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        for (const char* word : std::initializer_list<const char*>{TRELVO_EMULATOR}) {
            argv.push_back(const_cast<char*>(word)); // the emulator and its options, if any
        }
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (redirect.piped) {
        ::close(pipeEnds[0]);
        feed_ = pipeEnds[1];
    }
    started_ = pid_ > 0;
}

Child::~Child() {
    closeFeed();
}

bool Child::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(feed_, bytes.data(), bytes.size());
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void Child::closeFeed() {
    if (feed_ >= 0) {
        ::close(feed_);
        feed_ = -1;
    }
}

void Child::kill() {
    killed_ = ::kill(pid_, SIGKILL) == 0;
}

int Child::wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (WIFSIGNALED(status)) {
        return kKilled;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

#endif

// 20 000 samples, each its own record: more than one output buffer holds.
std::string manySamples() {
    std::string text;
    for (int i = 1; i <= 20000; ++i) {
        text += std::to_string(10 + i / 1000.0) + " " + std::to_string(i) + " 2 3 4 5 6\n";
    }
    return text;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("trelvo-test-" + std::to_string(random()));
            if (fs::create_directory(candidate)) {
                dir = candidate;
            }
        }
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    fs::path path(const std::string& name) const { return dir / name; }

    // Standard output and error are text, as the tool writes them.
    Result run(const std::vector<Arg>& args, const Redirect& redirect = {}) const {
        Result r = start(TRELVO_BINARY, args, redirect);
        r.out = fromText(r.out);
        return r;
    }

    // Standard error is text; standard output the records' lines as bytes,
    // alike on every system (or text for --help and --version).
    Result runDump(const std::vector<Arg>& args, const Redirect& redirect = {}) const {
        return start(TRELVO_DUMP_BINARY, args, redirect);
    }

    // Standard output and error are text.
    Result runBatch(const std::vector<Arg>& args, const Redirect& redirect = {}) const {
        Result r = start(TRELVO_BATCH_BINARY, args, redirect);
        r.out = fromText(r.out);
        return r;
    }

    // Standard output and error are text.
    Result runCheck(const std::vector<Arg>& args, const Redirect& redirect = {}) const {
        Result r = start(TRELVO_CHECK_BINARY, args, redirect);
        r.out = fromText(r.out);
        return r;
    }

    Result start(const std::string& program, const std::vector<Arg>& args, const Redirect& redirect) const {
        Child child = launch(program, args, redirect);
        if (!child.started()) {
            return {-1, "", "the tool could not be started"};
        }
        if (redirect.piped) {
            child.feed(*redirect.piped);
            child.closeFeed();
        }
        const int status = child.wait();
        return {status, redirect.output ? std::string() : slurp(path(".stdout")),
                fromText(slurp(path(".stderr")))};
    }

    Child launch(const std::string& program, const std::vector<Arg>& args, const Redirect& redirect) const {
        std::vector<std::string> words;
        for (const Arg& arg : args) {
            words.push_back(arg.text);
        }
        return Child(program, words, redirect, path(".stdout"), path(".stderr"));
    }

    fs::path dir;
};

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
// The single state letter of a process (R running, S waiting, ...).
char processState(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The tool waits for input that will not come: its output has stopped
// growing and it sleeps.
void awaitIdle(Child& child, const fs::path& output) {
    std::uintmax_t size = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int still = 0; still < 20 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::error_code error;
        const std::uintmax_t now = fs::exists(output) ? fs::file_size(output, error) : 0;
        still = now == size && processState(child.pid()) == 'S' ? still + 1 : 0;
        size = now;
    }
}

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

namespace {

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
