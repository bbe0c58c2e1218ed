#pragma once

// The black-box harness: the built programs started with arguments, files and
// redirections, their standard output, standard error and exit status
// read back. Each program has its file of tests beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace command_harness {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

inline std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the tool wrote as text, with its line ends as on POSIX: on Windows
// every line of text must end in CR LF.
inline std::string fromText(const std::string& text) {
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

inline Redirect stdinPiped(const std::string& bytes) {
    Redirect r;
    r.piped = bytes;
    return r;
}

inline Redirect stdoutTo(const fs::path& file) {
    Redirect r;
    r.output = file;
    return r;
}

inline Redirect stdinClosed() {
    Redirect r;
    r.closeInput = true;
    return r;
}

inline Redirect fileSizeLimit(std::uint64_t bytes) {
    Redirect r;
    r.fileSizeLimit = bytes;
    return r;
}

inline Redirect stdoutClosed() {
    Redirect r;
    r.closeOutput = true;
    return r;
}

#ifndef _WIN32
inline Redirect stdoutBroken() {
    Redirect r;
    r.brokenOutput = true;
    return r;
}
#endif

inline Redirect startingIn(const fs::path& directory) {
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

inline std::wstring wide(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end())).wstring();
}

// One argument as the C runtime and CommandLineToArgvW split it again:
// quoted, with backslashes doubled only before a quote.
inline std::wstring quoted(const std::wstring& arg) {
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

inline HANDLE inheritable(const fs::path& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(file.wstring().c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The 8.3 short name of a file, or its path where the volume makes none.
inline fs::path shortPath(const fs::path& file) {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        ::GetShortPathNameW(file.wstring().c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) {
        return file;
    }
    buffer.resize(length);
    return buffer;
}

inline bool isSuperuser() {
    return false;
}

inline Child::Child(const std::string& program, const std::vector<std::string>& args,
                    const Redirect& redirect, const fs::path& outFile, const fs::path& errFile) {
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

inline Child::~Child() {
    closeFeed();
    if (process_ != nullptr) {
        ::CloseHandle(process_);
    }
}

inline bool Child::feed(std::string_view bytes) {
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

inline void Child::closeFeed() {
    if (feed_ != nullptr) {
        ::CloseHandle(feed_);
        feed_ = nullptr;
    }
}

inline void Child::kill() {
    killed_ = ::TerminateProcess(process_, 137) != 0;
}

inline int Child::wait() {
    ::WaitForSingleObject(process_, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process_, &status);
    return killed_ ? kKilled : static_cast<int>(status);
}

#else

inline fs::path shortPath(const fs::path& file) {
    return file;
}

inline bool isSuperuser() {
    return ::geteuid() == 0;
}

inline Child::Child(const std::string& program, const std::vector<std::string>& args,
                    const Redirect& redirect, const fs::path& outFile, const fs::path& errFile) {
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

inline Child::~Child() {
    closeFeed();
}

// A tool that ends before it reads its input (a refusal, say) leaves the
// pipe without a reader: the write fails, and the SIGPIPE that it raises is
// held back from this thread and taken, or it would end the tests.
inline bool Child::feed(std::string_view bytes) {
    sigset_t brokenPipe;
    sigset_t before;
    ::sigemptyset(&brokenPipe);
    ::sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    bool fed = true;
    while (!bytes.empty()) {
        const ssize_t written = ::write(feed_, bytes.data(), bytes.size());
        if (written <= 0) {
            if (written < 0 && errno == EPIPE) {
                const struct timespec now = {0, 0};
                (void)::sigtimedwait(&brokenPipe, nullptr, &now);
            }
            fed = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return fed;
}

inline void Child::closeFeed() {
    if (feed_ >= 0) {
        ::close(feed_);
        feed_ = -1;
    }
}

inline void Child::kill() {
    killed_ = ::kill(pid_, SIGKILL) == 0;
}

inline int Child::wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (WIFSIGNALED(status)) {
        return kKilled;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

#endif

// 20 000 samples, each its own record: more than one output buffer holds.
inline std::string manySamples() {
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

#ifndef _WIN32
// The single state letter of a process (R running, S waiting, ...).
inline char processState(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The tool waits for input that will not come: its output has stopped
// growing and it sleeps.
inline void awaitIdle(Child& child, const fs::path& output) {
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
#endif

} // namespace command_harness
