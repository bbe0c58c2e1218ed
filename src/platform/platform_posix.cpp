// The platform unit on POSIX systems: file descriptors and errno.

#include "platform/platform.hpp"

#include "platform/error_words.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a signal handler may touch: the signal noted, the one process-wide
// state of this unit. Only catchInterruptions and takeBrokenPipesAsErrors
// set signal dispositions, once, before the run begins.
volatile std::sig_atomic_t caughtSignal = 0;
bool brokenPipeWasDefault = false;

extern "C" void noteInterruption(int signal) {
    if (caughtSignal == 0) {
        caughtSignal = signal;
    }
}

int descriptor(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input:
        return STDIN_FILENO;
    case StandardStream::Output:
        return STDOUT_FILENO;
    case StandardStream::Error:
        break;
    }
    return STDERR_FILENO;
}

int descriptor(const File& file) {
    return static_cast<int>(file.handle());
}

int identifyDescriptor(int fd, FileIdentity& identity) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    identity.kind = S_ISREG(status.st_mode)                                ? FileKind::Regular
                    : S_ISDIR(status.st_mode)                              ? FileKind::Directory
                    : S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? FileKind::Pipe
                                                                           : FileKind::Other;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    return 0;
}

int readDescriptor(int fd, char* destination, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t count = ::read(fd, destination, size);
        if (count >= 0) {
            got = static_cast<std::size_t>(count);
            return 0;
        }
        if (errno != EINTR || caughtSignal != 0) {
            got = 0;
            return errno;
        }
    }
}

int writeDescriptor(int fd, const void* data, std::size_t size, std::size_t& written) {
    const auto* bytes = static_cast<const char*>(data);
    written = 0;
    while (written < size) {
        const ssize_t count = ::write(fd, bytes + written, size - written);
        if (count < 0) {
            if (errno == EINTR && caughtSignal == 0) {
                continue;
            }
            return errno;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

} // namespace

File::~File() {
    if (isOpen()) {
        ::close(static_cast<int>(handle_));
    }
}

void prepareProcess() {
    // A closed standard descriptor would be handed to the first file opened,
    // and the time-span line would then land in the output file. Each closed
    // one is first taken by /dev/null, then by one end of a pipe of its own
    // that fails what the stream is for: standard input gets the writing end
    // (a read fails, and an input named /dev/stdin is known for what it is),
    // standard output and error the reading end (a write fails).
    bool closed[3] = {};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        closed[fd] = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
        if (closed[fd]) {
            (void)::open("/dev/null", O_RDONLY);
        }
    }
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        int ends[2] = {-1, -1};
        if (closed[fd] && ::pipe(ends) == 0) {
            (void)::dup2(fd == STDIN_FILENO ? ends[1] : ends[0], fd);
            ::close(ends[0]);
            ::close(ends[1]);
        }
    }
    // A file-size limit (ulimit -f) is a failed write with its reason, not a
    // signal that kills the run before it can cut the output back.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

void catchInterruptions() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue; // nohup and background jobs ignore some: they stay ignored
        }
        struct sigaction action {};
        action.sa_handler = noteInterruption;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND); // no SA_RESTART: a waiting read returns
        (void)::sigaction(signal, &action, nullptr);
    }
}

int interruption() {
    return caughtSignal;
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        break;
    }
    return "signal " + std::to_string(signal);
}

void takeBrokenPipesAsErrors() {
    brokenPipeWasDefault = std::signal(SIGPIPE, SIG_IGN) == SIG_DFL;
}

void endAsBrokenPipe() {
    if (brokenPipeWasDefault) {
        (void)std::signal(SIGPIPE, SIG_DFL);
        (void)std::raise(SIGPIPE);
    }
}

void appendOperandFiles(std::vector<std::string>& files, std::string_view operand) {
    files.emplace_back(operand);
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

namespace {

int openWith(const std::string& path, int flags, File& file) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    file = File(fd);
    return 0;
}

} // namespace

int openForReading(const std::string& path, File& file) {
    return openWith(path, O_RDONLY, file);
}

int openForWriting(const std::string& path, File& file) {
    return openWith(path, O_WRONLY | O_CREAT, file);
}

int openExistingForWriting(const std::string& path, File& file) {
    return openWith(path, O_WRONLY, file);
}

int identify(const File& file, FileIdentity& identity) {
    return identifyDescriptor(descriptor(file), identity);
}

int identifyStandard(StandardStream stream, FileIdentity& identity) {
    return identifyDescriptor(descriptor(stream), identity);
}

bool isUnreadableStandardInput(const FileIdentity& identity) {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) != O_WRONLY) {
        return false;
    }
    FileIdentity input;
    return identifyDescriptor(STDIN_FILENO, input) == 0 && sameFile(identity, input);
}

int truncateFile(const File& file, std::uint64_t size) {
    return ::ftruncate(descriptor(file), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int readSome(const File& file, char* destination, std::size_t size, std::size_t& got) {
    return readDescriptor(descriptor(file), destination, size, got);
}

int readSome(StandardStream stream, char* destination, std::size_t size, std::size_t& got) {
    return readDescriptor(descriptor(stream), destination, size, got);
}

int writeAll(const File& file, const void* data, std::size_t size, std::size_t& written) {
    return writeDescriptor(descriptor(file), data, size, written);
}

int writeAll(StandardStream stream, const void* data, std::size_t size) {
    std::size_t written = 0;
    return writeDescriptor(descriptor(stream), data, size, written);
}

int writeText(StandardStream stream, std::string_view text) {
    return writeAll(stream, text.data(), text.size());
}

int closeFile(File& file) {
    return ::close(static_cast<int>(file.release())) == 0 ? 0 : errno;
}

int stampOf(const std::string& path, FileStamp& stamp) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return errno;
    }
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modified = std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    return 0;
}

int renameReplacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

bool isTerminal(StandardStream stream) {
    return ::isatty(descriptor(stream)) == 1;
}

std::string systemReason(int error) {
    const std::string_view words = errorWords(error);
    return words.empty() ? "unknown error " + std::to_string(error) : std::string(words);
}
