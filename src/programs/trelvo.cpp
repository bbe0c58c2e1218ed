// trelvo <inputfile> <outputfile> <day>: converts navigation text to binary
// attitude records and prints the time span it converted.

#include "cli/conversion_words.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "cli/output_refusals.hpp"
#include "core/attitude_record.hpp"
#include "core/byte_io.hpp"
#include "core/conversion.hpp"
#include "core/time_span.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// What ends a run early, or the end of a completed run (no file): the file
// at fault, the line when one is, the reason and the status.
struct Outcome {
    std::string_view file;
    std::uint64_t line = 0;
    std::string reason;
    int status = kStatusSuccess;
};

Outcome failure(std::string_view file, std::string reason, std::uint64_t line = 0) {
    return {file, line, std::move(reason), kStatusFailure};
}

// A signal ended the run: the status a shell gives a process that the
// signal ended, 128 + its number.
Outcome interrupted(std::string_view outputPath) {
    const int signal = interruption();
    return {outputPath, 0, "interrupted by " + signalName(signal), kStatusSignalBase + signal};
}

// The one place where an outcome becomes a message and a status.
int report(const Outcome& outcome) {
    if (!outcome.file.empty()) {
        (void)writeText(StandardStream::Error,
                        messageLine("trelvo", outcome.file, outcome.line, outcome.reason));
    }
    return outcome.status;
}

// One conversion: both files and what the run learns on the way.
struct Run {
    const std::string& inputPath;
    const std::string& outputPath;
    File input;
    FileIdentity inputIdentity;
    OutputFile output;
    TimeSpan span;
};

// The input is opened and checked before the output is touched, so that a
// mistyped input name leaves an earlier output as it was.
Outcome checkInput(Run& run) {
    if (const int error = openForReading(run.inputPath, run.input); error != 0) {
        return interruption() != 0 ? interrupted(run.outputPath)
                                   : failure(run.inputPath, systemReason(error));
    }
    if (const int error = identify(run.input, run.inputIdentity); error != 0) {
        return failure(run.inputPath, systemReason(error));
    }
    if (run.inputIdentity.kind == FileKind::Directory) {
        return failure(run.inputPath, systemReason(EISDIR));
    }
    if (isUnreadableStandardInput(run.inputIdentity)) {
        return failure(run.inputPath, systemReason(EBADF));
    }
    return {};
}

// An existing output is opened without truncation and refused, before a
// byte of it is lost, when it is the input or a standard stream.
Outcome checkOutput(Run& run) {
    FileIdentity outputIdentity;
    const OutputCheck check = openOutputChecked(run.outputPath, run.inputIdentity, "the time span",
                                                run.output.file, outputIdentity);
    if (check.error != 0) {
        return interruption() != 0 ? interrupted(run.outputPath)
                                   : failure(run.outputPath, systemReason(check.error));
    }
    if (check.refused()) {
        return failure(run.outputPath, check.refusal);
    }
    run.output.regular = run.output.file.isOpen() && outputIdentity.kind == FileKind::Regular;
    return {};
}

// Converts the whole input, then closes both files; the output keeps whole
// records only when the run stops early.
Outcome convertInput(Run& run, std::int32_t day) {
    NavInput navInput({readInput, &run.input});
    OutputBuffer recordOutput({writeOutput, &run.output}, kDefaultOutputCapacity);
    ConversionResult result = convert(navInput, recordOutput, day, run.span);
    if (result.outcome == ConversionOutcome::Completed && interruption() == 0) {
        // A run that converted nothing still leaves an empty output.
        if (const int error = startOutput(run.output); error != 0) {
            result.outcome = ConversionOutcome::WriteFailed;
            result.writeError = error;
        }
    }

    (void)closeFile(run.input); // everything needed from it has been read
    OutputFile& output = run.output;
    const bool stopped = result.outcome != ConversionOutcome::Completed || interruption() != 0;
    if (stopped && output.started && output.regular) {
        // A write that failed part way (a full disk, a file-size limit, a
        // signal) may have left part of a record: the file keeps whole
        // records only.
        (void)truncateFile(output.file, output.taken / kAttitudeRecordSize * kAttitudeRecordSize);
    }
    const int closeError = output.file.isOpen() ? closeFile(output.file) : 0;
    if (interruption() != 0) {
        return interrupted(run.outputPath);
    }
    if (result.outcome != ConversionOutcome::Completed) {
        const ConversionFailure described = describeFailure(result, run.inputPath, run.outputPath);
        return failure(described.file,
                       described.error != 0 ? systemReason(described.error) : described.reason,
                       described.line);
    }
    if (closeError != 0) {
        return failure(run.outputPath, systemReason(closeError));
    }
    return {};
}

Outcome printSpan(const TimeSpan& span) {
    if (const int error = writeText(StandardStream::Output, spanLine(span)); error != 0) {
        if (error == EPIPE) {
            endAsBrokenPipe(); // as a Unix command into a pipe whose reader has gone
        }
        return failure("standard output", systemReason(error));
    }
    return {};
}

// The run reads as it goes: the input is checked before the output is
// touched, the records written, and the span printed.
int run(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        (void)writeText(StandardStream::Error, kUsage);
        return kStatusUsage;
    }
    Run conversion{args[0], args[1], {}, {}, OutputFile{args[1], {}}, {}};
    for (Outcome (*step)(Run&) : {checkInput, checkOutput}) {
        if (Outcome outcome = step(conversion); outcome.status != kStatusSuccess) {
            return report(outcome);
        }
    }
    if (Outcome outcome = convertInput(conversion, parseDay(args[2])); outcome.status != kStatusSuccess) {
        return report(outcome);
    }
    return report(printSpan(conversion.span));
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    catchInterruptions();
    takeBrokenPipesAsErrors();
    return run(commandLineArguments(argc, argv));
}
