// trelvo <inputfile> <outputfile> <day>: converts navigation text to binary
// attitude records and prints the time span it converted.

#include "core/attitude_record.hpp"
#include "core/byte_io.hpp"
#include "core/conversion.hpp"
#include "core/time_span.hpp"
#include "platform/platform.hpp"
#include "programs/exit_status.hpp"
#include "programs/messages.hpp"
#include "programs/trelvo_cli.hpp"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage = "Convert KAVO egi data to ORVEL binary attitude data format.\n"
                                    "\n"
                                    "trelvo <inputfile> <outputfile> <day>\n"
                                    "\n";

// The output file as the record sink. An existing output is opened and
// checked before the first read but truncated only when the first record is
// written, and an absent one is created only then: a run that fails before
// its first record (an input that is no navigation text, the arguments
// swapped) leaves the output as it was. A completed run without records
// still leaves an empty output. The sink counts the bytes the file took, so
// that a failed write can be cut back to the last whole record.
struct OutputFile {
    const std::string& path;
    File file;
    bool regular = false;
    bool started = false; // truncated or created
    std::uint64_t taken = 0;
};

int startOutput(OutputFile& output) {
    if (output.started) {
        return 0;
    }
    output.started = true;
    if (!output.file.isOpen()) {
        if (const int error = openForWriting(output.path, output.file); error != 0) {
            return error;
        }
        FileIdentity identity;
        output.regular = identify(output.file, identity) == 0 && identity.kind == FileKind::Regular;
        return 0;
    }
    return output.regular ? truncateFile(output.file, 0) : 0;
}

int writeOutput(void* context, const unsigned char* data, std::size_t size) {
    auto& output = *static_cast<OutputFile*>(context);
    if (interruption() != 0) {
        return EINTR; // the run ends with what it has written
    }
    if (const int error = startOutput(output); error != 0) {
        return error;
    }
    std::size_t written = 0;
    const int error = writeAll(output.file, data, size, written);
    output.taken += written;
    return error;
}

// The input file as the reader's byte source; it stops at an interruption.
int readInput(void* context, char* destination, std::size_t size, std::size_t& got) {
    if (interruption() != 0) {
        got = 0;
        return EINTR;
    }
    return readSome(*static_cast<const File*>(context), destination, size, got);
}

// The one place where a failure becomes a message and a status.
int report(std::string_view file, std::uint64_t line, std::string_view reason) {
    (void)writeText(StandardStream::Error, messageLine("trelvo", file, line, reason));
    return kStatusFailure;
}

int report(std::string_view file, std::string_view reason) {
    return report(file, 0, reason);
}

// A signal ended the run: the status a shell gives a process that the
// signal ended, 128 + its number.
int reportInterruption(std::string_view outputPath) {
    const int signal = interruption();
    (void)report(outputPath, "interrupted by " + signalName(signal));
    return kStatusSignalBase + signal;
}

int print(const TimeSpan& span) {
    return writeText(StandardStream::Output, spanLine(span));
}

// What an output path must not name: the standard output, where the span
// line goes, and the standard error, where the messages go.
constexpr std::string_view kIsStandardOutput = "output is standard output, where the time span goes";
constexpr std::string_view kIsStandardError = "output is standard error, where the messages go";

int run(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        (void)writeText(StandardStream::Error, kUsage);
        return kStatusUsage;
    }
    const std::string& inputPath = args[0];
    const std::string& outputPath = args[1];

    // The input is opened and checked before the output is touched, so that
    // a mistyped input name leaves an earlier output as it was.
    File input;
    FileIdentity inputIdentity;
    if (const int error = openForReading(inputPath, input); error != 0) {
        return interruption() != 0 ? reportInterruption(outputPath) : report(inputPath, systemReason(error));
    }
    if (const int error = identify(input, inputIdentity); error != 0) {
        return report(inputPath, systemReason(error));
    }
    if (inputIdentity.kind == FileKind::Directory) {
        return report(inputPath, systemReason(EISDIR));
    }
    if (isUnreadableStandardInput(inputIdentity)) {
        return report(inputPath, systemReason(EBADF));
    }

    // The standard streams by name, whatever they are (a terminal, a pipe):
    // the records would be mixed with the span line or the messages.
    if (StandardStream stream{}; namesStandardStream(outputPath, stream) && stream != StandardStream::Input) {
        return report(outputPath, stream == StandardStream::Output ? kIsStandardOutput : kIsStandardError);
    }
    // An existing output is opened without truncation: one that is the input
    // itself (by path, hard link or symbolic link), or a standard stream by
    // another name, is refused before a byte of it is lost. A standard
    // stream that is a file but cannot be identified is taken to be the
    // output: better refused than overwritten.
    OutputFile output{outputPath, {}};
    if (const int error = openExistingForWriting(outputPath, output.file); error != 0 && error != ENOENT) {
        return interruption() != 0 ? reportInterruption(outputPath) : report(outputPath, systemReason(error));
    }
    if (output.file.isOpen()) {
        FileIdentity outputIdentity;
        if (const int error = identify(output.file, outputIdentity); error != 0) {
            return report(outputPath, systemReason(error));
        }
        if (sameFile(inputIdentity, outputIdentity)) {
            return report(outputPath, "output is the same file as the input");
        }
        struct Standard {
            StandardStream stream;
            std::string_view name;
            std::string_view refusal;
        };
        for (const Standard& standard :
             {Standard{StandardStream::Output, "standard output", kIsStandardOutput},
              Standard{StandardStream::Error, "standard error", kIsStandardError}}) {
            FileIdentity identity;
            if (const int error = identifyStandard(standard.stream, identity); error != 0 && error != EBADF) {
                return report(outputPath, "cannot tell whether the output is " + std::string(standard.name) +
                                              ": " + systemReason(error));
            }
            if (sameFile(outputIdentity, identity)) {
                return report(outputPath, standard.refusal);
            }
        }
        output.regular = outputIdentity.kind == FileKind::Regular;
    }

    const std::int32_t day = parseDay(args[2]);
    TimeSpan span;
    NavInput navInput({readInput, &input});
    OutputBuffer recordOutput({writeOutput, &output}, kDefaultOutputCapacity);
    ConversionResult result = convert(navInput, recordOutput, day, span);
    if (result.outcome == ConversionOutcome::Completed && interruption() == 0) {
        // A run that converted nothing still leaves an empty output.
        if (const int error = startOutput(output); error != 0) {
            result.outcome = ConversionOutcome::WriteFailed;
            result.writeError = error;
        }
    }

    (void)closeFile(input); // everything needed from it has been read
    const bool stopped = result.outcome != ConversionOutcome::Completed || interruption() != 0;
    if (stopped && output.started && output.regular) {
        // A write that failed part way (a full disk, a file-size limit, a
        // signal) may have left part of a record: the file keeps whole
        // records only.
        (void)truncateFile(output.file, output.taken / kAttitudeRecordSize * kAttitudeRecordSize);
    }
    const int closeError = output.file.isOpen() ? closeFile(output.file) : 0;
    if (interruption() != 0) {
        return reportInterruption(outputPath);
    }
    if (result.outcome != ConversionOutcome::Completed) {
        const ConversionFailure failure = describeFailure(result, inputPath, outputPath);
        return report(failure.file, failure.line,
                      failure.error != 0 ? systemReason(failure.error) : failure.reason);
    }
    if (closeError != 0) {
        return report(outputPath, systemReason(closeError));
    }
    if (const int error = print(span); error != 0) {
        if (error == EPIPE) {
            endAsBrokenPipe(); // as a Unix command into a pipe whose reader has gone
        }
        return report("standard output", systemReason(error));
    }
    return kStatusSuccess;
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    catchInterruptions();
    takeBrokenPipesAsErrors();
    return run(commandLineArguments(argc, argv));
}
