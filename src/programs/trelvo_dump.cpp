// trelvo-dump [--csv | --json] FILE...: shows the records of binary attitude
// files, one line each, and says what in them is not as the format wants.

#include "attitude_record.hpp"
#include "byte_io.hpp"
#include "conversion.hpp"
#include "exit_status.hpp"
#include "messages.hpp"
#include "platform.hpp"
#include "record_dump.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The help names the carried slots as the record's layout table has them.
std::string helpText() {
    return "Usage: trelvo-dump [OPTION]... FILE...\n"
           "Show the records of ORVEL binary attitude files, one line each: its index,\n"
           "day, seconds, microseconds, time of day, and the values of\n"
           "slots " +
           carriedSlotsPhrase() +
           ". With FILE -, read standard input.\n"
           "\n"
           "      --csv      comma-separated values with a header row\n"
           "      --json     one JSON object per record and line\n"
           "  -h, --help     display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "Exit status: 0 if every record is sound, 1 for a wrong command line,\n"
           "2 if a file could not be read, ends in a partial record, or has a\n"
           "non-zero value in a slot that the format leaves zero.\n";
}

void report(std::string_view file, const std::string& problem) {
    (void)writeText(StandardStream::Error, messageLine("trelvo-dump", file, 0, problem));
}

// Standard output takes the records' lines as bytes, untranslated on every
// platform, so that CSV and JSON read the same everywhere.
int writeStandardOutput(void* /*context*/, const unsigned char* data, std::size_t size) {
    return writeAll(StandardStream::Output, data, size);
}

// A line of at most lineCapacity bytes is written at the returned place, then
// committed up to its end.
char* lineRoom(OutputBuffer& output, std::size_t lineCapacity) {
    return reinterpret_cast<char*>(output.room(lineCapacity));
}

void commitLine(OutputBuffer& output, const char* start, const char* end) {
    output.commit(static_cast<std::size_t>(end - start));
}

// Where the bytes of one file come from: an open file or standard input.
struct DumpSource {
    const File* file; // nullptr: standard input
};

int readDumpSource(const DumpSource& source, unsigned char* destination, std::size_t size, std::size_t& got) {
    auto* bytes = reinterpret_cast<char*>(destination);
    return source.file != nullptr ? readSome(*source.file, bytes, size, got)
                                  : readSome(StandardStream::Input, bytes, size, got);
}

// "1 byte", "2 bytes".
std::string counted(std::uint64_t count, std::string_view thing) {
    return std::to_string(count) + ' ' + std::string(thing) + (count == 1 ? "" : "s");
}

// Shows the records of one open file. Returns false where anything was wrong.
bool dumpFile(const DumpSource& source, std::string_view name, const DumpLayout& layout,
              OutputBuffer& output) {
    constexpr std::size_t kChunk = kDefaultOutputCapacity;
    const auto buffer = std::make_unique<unsigned char[]>(kChunk);
    std::size_t held = 0; // bytes of a record not yet complete, at the buffer's start
    std::uint64_t index = 0;
    bool sound = true;
    const std::string fileField = layout.withFile ? dumpFileField(layout.format, name) : std::string();
    const std::size_t lineCapacity = dumpLineCapacity(layout);
    for (;;) {
        std::size_t got = 0;
        if (const int error = readDumpSource(source, buffer.get() + held, kChunk - held, got); error != 0) {
            report(name, systemReason(error));
            return false;
        }
        if (got == 0) {
            break;
        }
        held += got;
        const std::size_t whole = held / kAttitudeRecordSize * kAttitudeRecordSize;
        for (std::size_t at = 0; at < whole; at += kAttitudeRecordSize, ++index) {
            const AttitudeRecord record = decodeAttitudeRecord(buffer.get() + at);
            for (const std::size_t slot : nonZeroReservedSlots(record)) {
                report(name,
                       "record " + std::to_string(index) + ": slot " + std::to_string(slot) + " is not zero");
                sound = false;
            }
            char* const line = lineRoom(output, lineCapacity);
            commitLine(output, line, writeDumpLine(line, lineCapacity, layout, fileField, index, record));
        }
        held -= whole;
        std::copy(buffer.get() + whole, buffer.get() + whole + held, buffer.get());
        if (output.error() != 0) {
            return false; // standard output failed: the run reports it and ends
        }
    }
    if (held != 0) {
        report(name, "ends in a partial record of " + counted(held, "byte") + " after " +
                         counted(index, "whole record"));
        sound = false;
    }
    return sound;
}

int usageError(const std::string& problem) {
    (void)writeText(StandardStream::Error,
                    "trelvo-dump: " + problem + "\nTry 'trelvo-dump --help' for more information.\n");
    return kStatusUsage;
}

int run(const std::vector<std::string>& args) {
    DumpFormat format = DumpFormat::Table;
    std::vector<std::string_view> files;
    bool optionsEnded = false;
    for (const std::string& argument : args) {
        const std::string_view arg = argument;
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--csv") {
            format = DumpFormat::Csv;
        } else if (arg == "--json") {
            format = DumpFormat::Json;
        } else if (arg == "-h" || arg == "--help") {
            return writeText(StandardStream::Output, helpText()) == 0 ? kStatusSuccess : kStatusFailure;
        } else if (arg == "--version") {
            return writeText(StandardStream::Output, "trelvo-dump " TRELVO_VERSION "\n") == 0
                       ? kStatusSuccess
                       : kStatusFailure;
        } else {
            return usageError("unrecognized option '" + escaped(arg) + "'");
        }
    }
    if (files.empty()) {
        return usageError("missing file operand");
    }

    const DumpLayout layout = dumpLayout(format, files);
    const std::size_t lineCapacity = dumpLineCapacity(layout);
    OutputBuffer output({writeStandardOutput, nullptr}, std::max(std::size_t{1} << 20, 4 * lineCapacity));
    char* const header = lineRoom(output, lineCapacity);
    commitLine(output, header, writeDumpHeader(header, lineCapacity, layout));
    bool sound = true;
    for (const std::string_view name : files) {
        if (output.error() != 0) {
            break;
        }
        if (name == "-") {
            sound = dumpFile({nullptr}, name, layout, output) && sound;
            continue;
        }
        File file;
        if (const int error = openForReading(std::string(name), file); error != 0) {
            report(name, systemReason(error));
            sound = false;
            continue;
        }
        sound = dumpFile({&file}, name, layout, output) && sound;
    }
    if (const int error = output.flush(); error != 0) {
        report("standard output", systemReason(error));
        return kStatusFailure;
    }
    return sound ? kStatusSuccess : kStatusFailure;
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    return run(commandLineArguments(argc, argv));
}
