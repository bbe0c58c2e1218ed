// trelvo <inputfile> <outputfile> <day>: converts navigation text to binary
// attitude records and prints the time span it converted.

#include "conversion.hpp"
#include "messages.hpp"
#include "posix_io.hpp"
#include "time_span.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStatusCompleted = 0;
constexpr int kStatusUsage = 1;
constexpr int kStatusFailed = 2;

constexpr std::string_view kUsage = "Convert KAVO egi data to ORVEL binary attitude data format.\n"
                                    "\n"
                                    "trelvo <inputfile> <outputfile> <day>\n"
                                    "\n";

long readFile(void* context, char* destination, std::size_t size) {
    return readSome(*static_cast<int*>(context), destination, size);
}

int writeFile(void* context, const unsigned char* data, std::size_t size) {
    return writeAll(*static_cast<int*>(context), data, size);
}

struct Failure {
    std::string_view file; // a path, or "standard output"
    std::uint64_t line;    // 0 when no line is at fault
    std::string reason;
};

// The one place where a failure becomes a message and a status.
int report(const Failure& failure) {
    std::string message = "trelvo: " + escaped(failure.file);
    if (failure.line != 0) {
        message += ':' + std::to_string(failure.line);
    }
    message += ": " + failure.reason + '\n';
    (void)writeAll(STDERR_FILENO, message.data(), message.size());
    return kStatusFailed;
}

std::string describe(const ReadFault& fault) {
    std::string text =
        fault.kind == ReadFault::Kind::OutOfRange ? "number out of range: \"" : "not a number: \"";
    text += escaped(fault.text);
    text += fault.textCut ? "...\"" : "\"";
    return text;
}

// Owns an open file descriptor and closes it, unchecked, unless released.
struct OpenFile {
    int fd = -1;
    OpenFile() = default;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Closes the file and returns 0, or the system error number.
    int close() {
        const int status = ::close(fd);
        fd = -1;
        return status == 0 ? 0 : errno;
    }
};

// A closed standard descriptor would be handed to the first file opened, and
// the time-span line would then land in the output file. Each closed one is
// taken by /dev/null opened for reading, so writes to it fail as they should.
void occupyClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            (void)::open("/dev/null", O_RDONLY);
        }
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int print(const TimeSpan& span) {
    const std::string line = spanLine(span);
    return writeAll(STDOUT_FILENO, line.data(), line.size());
}

int run(int argc, char** argv) {
    if (argc != 4) {
        (void)writeAll(STDERR_FILENO, kUsage.data(), kUsage.size());
        return kStatusUsage;
    }
    occupyClosedStandardDescriptors();
    const std::string_view inputPath = argv[1];
    const std::string_view outputPath = argv[2];

    // The input is opened and checked before the output is touched, so that
    // a mistyped input name leaves an earlier output as it was.
    OpenFile input(::open(argv[1], O_RDONLY | O_CLOEXEC));
    struct stat inputStat {};
    if (input.fd < 0 || ::fstat(input.fd, &inputStat) != 0) {
        return report({inputPath, 0, systemReason(errno)});
    }
    if (S_ISDIR(inputStat.st_mode)) {
        return report({inputPath, 0, systemReason(EISDIR)});
    }

    // Opened without O_TRUNC: an output that is the input itself (by path,
    // hard link or symbolic link) is refused before a byte of it is lost.
    OpenFile output(::open(argv[2], O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    struct stat outputStat {};
    if (output.fd < 0 || ::fstat(output.fd, &outputStat) != 0) {
        return report({outputPath, 0, systemReason(errno)});
    }
    if (S_ISREG(outputStat.st_mode) && S_ISREG(inputStat.st_mode) && sameFile(inputStat, outputStat)) {
        return report({outputPath, 0, "output is the same file as the input"});
    }
    if (S_ISREG(outputStat.st_mode) && ::ftruncate(output.fd, 0) != 0) {
        return report({outputPath, 0, systemReason(errno)});
    }

    const std::int32_t day = parseDay(argv[3]);
    TimeSpan span;
    NavInput navInput({readFile, &input.fd});
    RecordOutput recordOutput({writeFile, &output.fd});
    const ConversionResult result = convert(navInput, recordOutput, day, span);

    (void)input.close(); // everything needed from it has been read
    const int closeError = output.close();
    switch (result.end) {
    case ConversionEnd::Malformed:
        return report({inputPath, navInput.fault.line, describe(navInput.fault)});
    case ConversionEnd::ReadFailed:
        return report({inputPath, navInput.fault.line, systemReason(navInput.fault.error)});
    case ConversionEnd::WriteFailed:
        return report({outputPath, 0, systemReason(recordOutput.writeError)});
    case ConversionEnd::Completed:
        break;
    }
    if (closeError != 0) {
        return report({outputPath, 0, systemReason(closeError)});
    }
    if (const int error = print(span); error != 0) {
        return report({"standard output", 0, systemReason(error)});
    }
    return kStatusCompleted;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
