#include "records/dump_files.hpp"

#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "cli/output_refusals.hpp"
#include "core/attitude_record.hpp"
#include "core/byte_io.hpp"
#include "core/conversion.hpp"
#include "platform/platform.hpp"
#include "records/record_plot.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

// What one file held beyond its records' values.
struct FileContents {
    bool readToEnd = false;
    std::uint64_t records = 0;      // whole ones
    std::uint64_t partialBytes = 0; // of a record cut short at the end
    ReservedSlotCheck reserved;
};

// Reads the records of one open file, hands each to onRecord(index,
// record) and reports what is wrong in the file: a few non-zero reserved
// slots one by one, then one line; a record cut short at the end; a failed
// read. shownOn is the output that onRecord writes to, if any: once it has
// failed, reading stops. Returns false where anything was wrong.
template <typename OnRecord>
bool readRecords(const DumpSource& source, std::string_view name, OnRecord onRecord, FileContents& contents,
                 const OutputBuffer* shownOn = nullptr) {
    ReservedSlotCheck& reserved = contents.reserved;
    constexpr std::size_t kChunk = kDefaultOutputCapacity;
    const auto buffer = std::make_unique<unsigned char[]>(kChunk);
    std::size_t held = 0; // bytes of a record not yet complete, at the buffer's start
    std::uint64_t index = 0;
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
            for (const std::string& message : checkReservedSlots(reserved, index, record)) {
                report(name, message);
            }
            onRecord(index, record);
        }
        held -= whole;
        std::copy(buffer.get() + whole, buffer.get() + whole + held, buffer.get());
        if (shownOn != nullptr && shownOn->error() != 0) {
            return false; // standard output failed: the run reports it and ends
        }
    }
    contents.readToEnd = true;
    contents.records = index;
    contents.partialBytes = held;
    bool sound = true;
    if (reserved.records != 0) {
        sound = false;
        if (const std::string message = reservedSlotMessage(reserved, index); !message.empty()) {
            report(name, message);
        }
    }
    if (held != 0) {
        report(name, "ends in a partial record of " + plural(held, "byte", "bytes") + " after " +
                         plural(index, "whole record", "whole records"));
        sound = false;
    }
    return sound;
}

// Text of at most the buffer's capacity, put into it.
void putText(OutputBuffer& output, const std::string& text) {
    assert(text.size() <= output.capacity());
    char* const start = lineRoom(output, text.size());
    std::copy(text.begin(), text.end(), start);
    commitLine(output, start, start + text.size());
}

// Shows the records of one open file. Returns false where anything was wrong.
bool dumpFile(const DumpSource& source, std::string_view name, const DumpLayout& layout,
              OutputBuffer& output) {
    const std::string fileField = layout.withFile ? dumpFileField(layout.format, name) : std::string();
    const std::size_t lineCapacity = dumpLineCapacity(layout);
    FileContents contents;
    // Each line is written once its record's time is settled: a record or
    // two late.
    RecordTimes times;
    SettledRecords settled;
    const auto writeSettled = [&] {
        for (std::size_t i = 0; i < settled.count; ++i) {
            const SettledRecord& r = settled.records[i];
            char* const line = lineRoom(output, lineCapacity);
            commitLine(output, line,
                       writeDumpLine(line, lineCapacity, layout, fileField, r.index, r.record,
                                     lineSeconds(times.mending, r.time), r.time));
        }
    };
    const bool sound = readRecords(
        source, name,
        [&](std::uint64_t, const AttitudeRecord& record) {
            settleTimes(times, &record, settled);
            writeSettled();
        },
        contents, &output);
    if (contents.readToEnd || output.error() == 0) {
        settleTimes(times, nullptr, settled);
        writeSettled();
    }
    return sound;
}

// How --summary shows each file.
// The brief line of a file that could not be read to its end.
std::string unreadBrief(std::string_view name) {
    return escaped(name) + ": failed, not read\n";
}

// The name that files read as one recording are shown by: "a.bin + b.bin".
std::string joinedName(std::span<const std::string_view> files) {
    std::string name;
    for (const std::string_view file : files) {
        name += (name.empty() ? "" : " + ") + std::string(file);
    }
    return name;
}

// A closed summary in its form.
std::string summaryInForm(const RecordSummary& summary, std::string_view name, const ShownAs& shown) {
    return shown.form == SummaryForm::Json    ? summaryJson(summary, name, shown.date, shown.names)
           : shown.form == SummaryForm::Brief ? summaryBrief(summary, name)
                                              : summaryText(summary, name, shown.date, shown.names);
}

// Sums up one open file: as text, each file after a blank line but the
// first shown, as one JSON object per line, or as one brief line. Returns
// the file's status.
int summarizeFile(const DumpSource& source, std::string_view name, const ShownAs& shown, bool& firstShown,
                  OutputBuffer& output) {
    const SummaryForm form = shown.form;
    const auto summary = std::make_unique<RecordSummary>();
    FileContents contents;
    const bool sound = readRecords(
        source, name,
        [&summary](std::uint64_t, const AttitudeRecord& record) { addToSummary(*summary, record); },
        contents);
    if (!contents.readToEnd) {
        if (form == SummaryForm::Brief) {
            putText(output, unreadBrief(name));
        }
        return kStatusFailure;
    }
    closeSummary(*summary, contents.reserved.records, contents.partialBytes);
    if (form == SummaryForm::Text && !firstShown) {
        putText(output, "\n");
    }
    putText(output, summaryInForm(*summary, name, shown));
    firstShown = false;
    return worseStatus(sound ? kStatusSuccess : kStatusFailure, verdictStatus(summaryVerdict(*summary)));
}

// The end of a run: standard output flushed, and the status.
int finish(OutputBuffer& output, bool sound) {
    if (const int error = output.flush(); error != 0) {
        report("standard output", systemReason(error));
        return kStatusFailure;
    }
    return sound ? kStatusSuccess : kStatusFailure;
}

// Reads files, in the order given, as one recording into one summary (and
// drawing, where there is one): the first record of each file after the
// first is a join. Each file's identity is kept in identities. Returns
// false where a file could not be opened or read to its end; sound tells
// whether every file was sound.
bool readJoined(std::span<const std::string_view> files, RecordSummary& summary, RecordPlot* plot,
                std::vector<FileIdentity>& identities, bool& sound) {
    std::uint64_t reserved = 0;
    std::uint64_t partial = 0;
    SettledRecords settled;
    const auto plotSettled = [&settled, plot] {
        for (std::size_t i = 0; plot != nullptr && i < settled.count; ++i) {
            addToPlot(*plot, settled.records[i]);
        }
    };
    sound = true;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string_view name = files[f];
        File input;
        const bool standardInput = name == "-";
        if (!standardInput) {
            if (const int error = openForReading(std::string(name), input); error != 0) {
                report(name, systemReason(error));
                return false;
            }
        }
        FileIdentity identity;
        if (const int error =
                standardInput ? identifyStandard(StandardStream::Input, identity) : identify(input, identity);
            error != 0) {
            report(name, systemReason(error));
            return false;
        }
        identities.push_back(identity);
        if (f != 0) {
            joinNextFile(summary);
        }
        FileContents contents;
        sound = readRecords(
                    DumpSource{standardInput ? nullptr : &input}, name,
                    [&](std::uint64_t, const AttitudeRecord& record) {
                        addToSummary(summary, record, settled);
                        plotSettled();
                    },
                    contents) &&
                sound;
        (void)closeFile(input);
        if (!contents.readToEnd) {
            return false;
        }
        reserved += contents.reserved.records;
        partial += contents.partialBytes;
    }
    closeSummary(summary, reserved, partial, settled);
    plotSettled();
    return true;
}

// Sums up files read as one recording (--join).
int summarizeJoined(std::span<const std::string_view> files, const ShownAs& shown) {
    const auto summary = std::make_unique<RecordSummary>();
    std::vector<FileIdentity> identities;
    bool sound = true;
    OutputBuffer output({writeStandardOutput, nullptr}, std::size_t{1} << 16);
    if (!readJoined(files, *summary, nullptr, identities, sound)) {
        if (shown.form == SummaryForm::Brief) {
            putText(output, unreadBrief(joinedName(files)));
        }
        return worseStatus(kStatusFailure, finish(output, true));
    }
    putText(output, summaryInForm(*summary, joinedName(files), shown));
    return worseStatus(finish(output, sound), verdictStatus(summaryVerdict(*summary)));
}

// Draws the carried slots of one file, or of files read as one recording
// (and sums it up, with --summary), into an SVG file. The input is read to
// its end before the drawing's file is opened, and a drawing's file that is
// an input itself is refused before it is truncated.
int plotFiles(std::span<const std::string_view> files, const std::string& plotPath, bool withSummary,
              const ShownAs& shown) {
    const auto summary = std::make_unique<RecordSummary>();
    const auto plot = std::make_unique<RecordPlot>();
    std::vector<FileIdentity> identities;
    bool sound = true;
    if (!readJoined(files, *summary, plot.get(), identities, sound)) {
        return kStatusFailure;
    }
    const std::string name = joinedName(files);

    File output;
    FileIdentity outputIdentity;
    if (const int error = openForWriting(plotPath, output); error != 0) {
        report(plotPath, systemReason(error));
        return kStatusFailure;
    }
    if (const int error = identify(output, outputIdentity); error != 0) {
        report(plotPath, systemReason(error));
        return kStatusFailure;
    }
    for (const FileIdentity& inputIdentity : identities) {
        if (const std::string refusal = sameAsInput(inputIdentity, outputIdentity); !refusal.empty()) {
            report(plotPath, refusal);
            return kStatusFailure;
        }
    }
    const std::string svg = plotSvg(*plot, *summary, name, shown.names);
    std::size_t written = 0;
    int error = outputIdentity.kind == FileKind::Regular ? truncateFile(output, 0) : 0;
    if (error == 0) {
        error = writeAll(output, svg.data(), svg.size(), written);
    }
    const int closeError = closeFile(output);
    if (error == 0) {
        error = closeError;
    }
    if (error != 0) {
        report(plotPath, systemReason(error));
        return kStatusFailure;
    }
    if (!withSummary) {
        return sound ? kStatusSuccess : kStatusFailure;
    }
    OutputBuffer text({writeStandardOutput, nullptr}, std::size_t{1} << 16);
    putText(text, summaryInForm(*summary, name, shown));
    return worseStatus(finish(text, sound), verdictStatus(summaryVerdict(*summary)));
}

// Opens each file in turn (standard input for -) and hands it to show,
// which returns the file's status; reports the files that cannot be opened,
// and hands their names to unopened. Stops once standard output has failed:
// nothing more could be shown. Returns the worst status of the files.
template <typename Show, typename Unopened>
int eachFile(std::span<const std::string_view> files, const OutputBuffer& output, Show show,
             Unopened unopened) {
    int status = kStatusSuccess;
    for (const std::string_view name : files) {
        if (output.error() != 0) {
            break;
        }
        if (name == "-") {
            status = worseStatus(status, show(DumpSource{nullptr}, name));
            continue;
        }
        File file;
        if (const int error = openForReading(std::string(name), file); error != 0) {
            report(name, systemReason(error));
            unopened(name);
            status = kStatusFailure;
            continue;
        }
        status = worseStatus(status, show(DumpSource{&file}, name));
    }
    return status;
}

int summarize(std::span<const std::string_view> files, const ShownAs& shown) {
    const SummaryForm form = shown.form;
    OutputBuffer output({writeStandardOutput, nullptr}, std::size_t{1} << 20);
    bool firstShown = true;
    const int status = eachFile(
        files, output,
        [&](const DumpSource& source, std::string_view name) {
            return summarizeFile(source, name, shown, firstShown, output);
        },
        [&](std::string_view name) {
            if (form == SummaryForm::Brief) {
                putText(output, unreadBrief(name));
            }
        });
    return worseStatus(status, finish(output, true));
}

} // namespace

SummaryForm summaryForm(DumpFormat format, bool brief) {
    return format == DumpFormat::Json ? SummaryForm::Json : brief ? SummaryForm::Brief : SummaryForm::Text;
}

int showRecords(std::span<const std::string_view> files, DumpFormat format, const DumpDate& date,
                const SlotNames& names) {
    DumpLayout layout = dumpLayout(format, files);
    layout.withDate = date.given;
    layout.date = date.days;
    layout.names = names;
    const std::size_t lineCapacity = dumpLineCapacity(layout);
    OutputBuffer output({writeStandardOutput, nullptr}, std::max(std::size_t{1} << 20, 4 * lineCapacity));
    char* const header = lineRoom(output, lineCapacity);
    commitLine(output, header, writeDumpHeader(header, lineCapacity, layout));
    const int status = eachFile(
        files, output,
        [&](const DumpSource& source, std::string_view name) {
            return dumpFile(source, name, layout, output) ? kStatusSuccess : kStatusFailure;
        },
        [](std::string_view) {});
    return finish(output, status == kStatusSuccess);
}

int sumUpFiles(std::span<const std::string_view> files, const ShownAs& shown, bool joined) {
    return joined ? summarizeJoined(files, shown) : summarize(files, shown);
}

int drawFiles(std::span<const std::string_view> files, const std::string& plotPath, bool withSummary,
              const ShownAs& shown) {
    return plotFiles(files, plotPath, withSummary, shown);
}
