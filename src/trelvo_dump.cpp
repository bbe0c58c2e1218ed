// trelvo-dump [--csv | --json] FILE...: shows the records of binary attitude
// files, one line each, and says what in them is not as the format wants.

#include "attitude_record.hpp"
#include "messages.hpp"
#include "posix_io.hpp"
#include "record_dump.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStatusSound = 0;
constexpr int kStatusUsage = 1;
constexpr int kStatusProblems = 2;

constexpr std::string_view kHelp =
    "Usage: trelvo-dump [OPTION]... FILE...\n"
    "Show the records of ORVEL binary attitude files, one line each: its index,\n"
    "day, seconds, microseconds, time of day, and the values of slots 1, 2, 5, 9\n"
    "and 10. With FILE -, read standard input.\n"
    "\n"
    "      --csv      comma-separated values with a header row\n"
    "      --json     one JSON object per record and line\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if every record is sound, 1 for a wrong command line,\n"
    "2 if a file could not be read, ends in a partial record, or has a\n"
    "non-zero value in a slot that the format leaves zero.\n";

// Hides the global function of the same name within this namespace, so the three-argument one has
// to be called as ::writeAll. Like it, returns 0 or an error number.
int writeAll(int fd, std::string_view bytes) {
    return ::writeAll(fd, bytes.data(), bytes.size());
}

void report(std::string_view file, const std::string& problem) {
    const std::string message = "trelvo-dump: " + escaped(file) + ": " + problem + '\n';
    (void)writeAll(STDERR_FILENO, message);
}

// Standard output through a large buffer that lines are written straight
// into; the first failed write is kept.
struct Output {
    // At least four of the longest lines fit, so an emptied buffer has room for one whatever the
    // file name's length: a capacity of 300 000 gives 1 200 000 bytes instead of 1 048 576.
    explicit Output(std::size_t lineCapacity)
        : capacity(std::max(std::size_t{1} << 20, 4 * lineCapacity)),
          buffer(std::make_unique<char[]>(capacity)), end(buffer.get()) {}

    // Where a line of at most need bytes goes; what is held is written out
    // first when the room is short.
    char* room(std::size_t need) {
        // need must not be above the lineCapacity given at construction. The caller writes at the
        // returned place and then sets end itself; until then the line does not count as held.
        if (capacity - static_cast<std::size_t>(end - buffer.get()) < need) {
            flush();
        }
        return end;
    }
    void flush() {
        // After a failed write the held lines are dropped, but end still goes back, so the
        // remaining files are read and checked to the end.
        if (error == 0) {
            error = ::writeAll(STDOUT_FILENO, buffer.get(), static_cast<std::size_t>(end - buffer.get()));
        }
        end = buffer.get();
    }

    std::size_t capacity;
    std::unique_ptr<char[]> buffer;
    char* end;
    int error = 0;
};

// Shows the records of one open file. Returns false where anything was wrong.
bool dumpFile(int fd, std::string_view name, DumpFormat format, bool withFile, Output& output) {
    // A whole number of records. Less than one record is held over between reads, so the room
    // asked for is never 0 and a read of 0 bytes means the end of the file.
    constexpr std::size_t kChunk = 6096 * kAttitudeRecordSize;
    const auto buffer = std::make_unique<unsigned char[]>(kChunk);
    std::size_t held = 0; // bytes of a record not yet complete, at the buffer's start
    std::uint64_t index = 0;
    bool sound = true;
    const std::string_view fileColumn = withFile ? name : std::string_view();
    const std::size_t lineCapacity = dumpLineCapacity(fileColumn);
    for (;;) {
        const long got = readSome(fd, buffer.get() + held, kChunk - held);
        if (got < 0) {
            // A negative count is an error number with its sign turned. The lines of the records
            // before it stay in the output.
            report(name, systemReason(static_cast<int>(-got)));
            return false;
        }
        if (got == 0) {
            break;
        }
        held += static_cast<std::size_t>(got);
        // Rounded down to whole records: two and a half held give two to decode and half a one to
        // keep.
        const std::size_t whole = held / kAttitudeRecordSize * kAttitudeRecordSize;
        for (std::size_t at = 0; at < whole; at += kAttitudeRecordSize, ++index) {
            const AttitudeRecord record = decodeAttitudeRecord(buffer.get() + at);
            // Reported at once on standard error, while the record's own line waits in the buffer;
            // the record is shown all the same.
            for (const int slot : nonZeroReservedSlots(record)) {
                report(name,
                       "record " + std::to_string(index) + ": slot " + std::to_string(slot) + " is not zero");
                sound = false;
            }
            output.end = writeDumpLine(output.room(lineCapacity), format, fileColumn, index, record);
        }
        held -= whole;
        // The incomplete record moves to the start, where the next read appends the rest of it.
        std::copy(buffer.get() + whole, buffer.get() + whole + held, buffer.get());
    }
    // index has by now counted the whole records, from 0 and across all reads.
    if (held != 0) {
        report(name, "ends in a partial record of " + std::to_string(held) + " bytes after " +
                         std::to_string(index) + " whole records");
        sound = false;
    }
    return sound;
}

int usageError(const std::string& problem) {
    (void)writeAll(STDERR_FILENO,
                   "trelvo-dump: " + problem + "\nTry 'trelvo-dump --help' for more information.\n");
    return kStatusUsage;
}

int run(int argc, char** argv) {
    DumpFormat format = DumpFormat::Table;
    std::vector<std::string_view> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone - and an empty argument are files too; emptiness is tested before arg[0] is
        // looked at. After --, even --csv is a file name.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--csv") {
            format = DumpFormat::Csv;
        } else if (arg == "--json") {
            format = DumpFormat::Json;
        } else if (arg == "-h" || arg == "--help") {
            // Acted on as soon as it is met, whatever files were named before it.
            return writeAll(STDOUT_FILENO, kHelp) == 0 ? kStatusSound : kStatusProblems;
        } else if (arg == "--version") {
            return writeAll(STDOUT_FILENO, "trelvo-dump " TRELVO_VERSION "\n") == 0 ? kStatusSound
                                                                                    : kStatusProblems;
        } else {
            return usageError("unrecognized option '" + escaped(arg) + "'");
        }
    }
    if (files.empty()) {
        return usageError("missing file operand");
    }

    // Decided once for the whole run, so that header and lines have the same columns.
    const bool withFile = files.size() > 1;
    std::size_t longestLine = dumpLineCapacity({});
    for (const std::string_view name : files) {
        longestLine = std::max(longestLine, dumpLineCapacity(withFile ? name : std::string_view()));
    }
    Output output(longestLine);
    output.end = writeDumpHeader(output.room(longestLine), format, withFile);
    bool sound = true;
    for (const std::string_view name : files) {
        const bool standardInput = name == "-";
        // The view is copied into a string because open needs a terminating zero.
        const int fd = standardInput ? STDIN_FILENO : ::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            report(name, systemReason(errno));
            sound = false;
            continue;
        }
        // dumpFile stands left of the && so that it runs even when an earlier file was not sound.
        sound = dumpFile(fd, name, format, withFile, output) && sound;
        if (!standardInput) {
            ::close(fd);
        }
    }
    // The last lines are still in the buffer, and their write can fail too, so error is looked at
    // only afterwards.
    output.flush();
    if (output.error != 0) {
        report("standard output", systemReason(output.error));
        return kStatusProblems;
    }
    return sound ? kStatusSound : kStatusProblems;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
