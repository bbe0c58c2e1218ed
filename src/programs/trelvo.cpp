// trelvo <inputfile> <outputfile> <day>: converts navigation text to binary
// attitude records and prints the time span it converted.

#include "attitude_record.hpp"
#include "byte_io.hpp"
#include "conversion.hpp"
#include "exit_status.hpp"
#include "messages.hpp"
#include "platform.hpp"
#include "time_span.hpp"
#include "trelvo_cli.hpp"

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

// The input file as the reader's byte source.
int readInput(void* context, char* destination, std::size_t size, std::size_t& got) {
    return readSome(*static_cast<const File*>(context), destination, size, got);
}

// The output file as the record sink; it counts the bytes the file took, so
// that a failed write can be cut back to the last whole record.
struct OutputFile {
    File file;
    std::uint64_t taken = 0;
};

int writeOutput(void* context, const unsigned char* data, std::size_t size) {
    auto& output = *static_cast<OutputFile*>(context);
    std::size_t written = 0;
    const int error = writeAll(output.file, data, size, written);
    output.taken += written;
    return error;
}

// The one place where a failure becomes a message and a status.
int report(std::string_view file, std::uint64_t line, std::string_view reason) {
    (void)writeText(StandardStream::Error, messageLine("trelvo", file, line, reason));
    return kStatusFailure;
}

int report(std::string_view file, std::string_view reason) {
    return report(file, 0, reason);
}

int print(const TimeSpan& span) {
    return writeText(StandardStream::Output, spanLine(span));
}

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
        return report(inputPath, systemReason(error));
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

    // Opened without truncation: an output that is the input itself (by
    // path, hard link or symbolic link), or the standard output that the
    // span line goes to, is refused before a byte of it is lost.
    OutputFile output;
    FileIdentity outputIdentity;
    if (const int error = openForWriting(outputPath, output.file); error != 0) {
        return report(outputPath, systemReason(error));
    }
    if (const int error = identify(output.file, outputIdentity); error != 0) {
        return report(outputPath, systemReason(error));
    }
    if (sameFile(inputIdentity, outputIdentity)) {
        return report(outputPath, "output is the same file as the input");
    }
    if (FileIdentity standardOutput; identifyStandard(StandardStream::Output, standardOutput) == 0 &&
                                     sameFile(outputIdentity, standardOutput)) {
        return report(outputPath, "output is standard output, where the time span goes");
    }
    const bool regularOutput = outputIdentity.kind == FileKind::Regular;
    if (regularOutput) {
        if (const int error = truncateFile(output.file, 0); error != 0) {
            return report(outputPath, systemReason(error));
        }
    }

    const std::int32_t day = parseDay(args[2]);
    TimeSpan span;
    NavInput navInput({readInput, &input});
    OutputBuffer recordOutput({writeOutput, &output}, kDefaultOutputCapacity);
    const ConversionResult result = convert(navInput, recordOutput, day, span);

    (void)closeFile(input); // everything needed from it has been read
    if (result.outcome == ConversionOutcome::WriteFailed && regularOutput) {
        // A write that failed part way (a full disk, a file-size limit) may
        // have left part of a record: the file keeps whole records only.
        (void)truncateFile(output.file, output.taken / kAttitudeRecordSize * kAttitudeRecordSize);
    }
    const int closeError = closeFile(output.file);
    if (result.outcome != ConversionOutcome::Completed) {
        const ConversionFailure failure = describeFailure(result, inputPath, outputPath);
        return report(failure.file, failure.line,
                      failure.error != 0 ? systemReason(failure.error) : failure.reason);
    }
    if (closeError != 0) {
        return report(outputPath, systemReason(closeError));
    }
    if (const int error = print(span); error != 0) {
        return report("standard output", systemReason(error));
    }
    return kStatusSuccess;
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    return run(commandLineArguments(argc, argv));
}
