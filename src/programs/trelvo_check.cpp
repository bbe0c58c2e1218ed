// trelvo-check [--brief | --json] [--clean=OUT] FILE...: tells, for each
// navigation text, what trelvo will make of it and everything in it that
// departs from one whole sample per line; with --clean, writes the text
// trelvo should convert.

#include "check/check_report.hpp"
#include "check/nav_check.hpp"
#include "cli/command_line.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "cli/output_refusals.hpp"
#include "core/byte_io.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kHelp =
    "Usage: trelvo-check [OPTION]... FILE...\n"
    "Check navigation texts before trelvo converts them: for each FILE, what\n"
    "trelvo will do with it (the records it writes and the span line it prints,\n"
    "or the line where it stops and why), every malformed line, samples that run\n"
    "over more than one line, lines with fewer or more than seven numbers, header\n"
    "and comment lines, zero times, a partial sample at the end, and the time\n"
    "line: first and last time, median interval and rate, gaps, steps backwards,\n"
    "repeated times and midnight crossings. With FILE -, read standard input.\n"
    "\n"
    "      --brief      one line per file\n"
    "      --json       one JSON object per file and line, every key always there\n"
    "      --clean=OUT  (or --clean OUT) write the text trelvo should convert to\n"
    "                   OUT: one whole\n"
    "                   sample per line, each number as written, without the lines\n"
    "                   left out; after each midnight crossing a further part,\n"
    "                   OUT with +1, +2, ... before its extension, to be\n"
    "                   converted with the next day (one FILE only)\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status: 0 if trelvo converts every file whole, line by line, with no\n"
    "gap, step back or midnight crossing; 3 if something in a file needs a look;\n"
    "2 if a file could not be read or the cleaned text not written; 1 for a\n"
    "wrong command line.\n";

enum class Form { Text, Brief, Json };

void message(std::string_view file, std::string_view problem, std::uint64_t line = 0) {
    (void)writeText(StandardStream::Error, messageLine("trelvo-check", file, line, problem));
}

int usageError(const std::string& problem) {
    (void)writeText(StandardStream::Error,
                    "trelvo-check: " + problem + "\nTry 'trelvo-check --help' for more information.\n");
    return kStatusUsage;
}

// The input: an open file, or standard input (nullptr).
int readInput(void* context, char* destination, std::size_t size, std::size_t& got) {
    const auto* file = static_cast<const File*>(context);
    return file != nullptr ? readSome(*file, destination, size, got)
                           : readSome(StandardStream::Input, destination, size, got);
}

// The name of part n of the cleaned text: OUT itself for the first, else
// "+n" before the extension of its last component.
std::string partPath(const std::string& path, std::size_t part) {
    if (part == 0) {
        return path;
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= base) {
        dot = path.size();
    }
    return path.substr(0, dot) + "+" + std::to_string(part) + path.substr(dot);
}

// The cleaned text's files, one part after another, each refused as trelvo
// refuses its output (the input, a standard stream) before it is truncated.
struct CleanedFiles {
    const std::string& path;
    const FileIdentity& input;
    File file;
    std::string current;
    std::string refusal; // of the part that failed, when it was refused
    std::vector<std::string> written;
    OutputBuffer* buffer = nullptr;
};

int writeCleanedBytes(void* context, const unsigned char* data, std::size_t size) {
    auto& files = *static_cast<CleanedFiles*>(context);
    std::size_t written = 0;
    return writeAll(files.file, data, size, written);
}

int closePart(CleanedFiles& files) {
    if (!files.file.isOpen()) {
        return 0;
    }
    const int error = files.buffer->flush();
    const int closeError = closeFile(files.file);
    return error != 0 ? error : closeError;
}

int startPart(void* context, std::size_t part) {
    auto& files = *static_cast<CleanedFiles*>(context);
    if (const int error = closePart(files); error != 0) {
        return error;
    }
    files.current = partPath(files.path, part);
    FileIdentity identity;
    const OutputCheck check =
        openOutputChecked(files.current, files.input, "the report", files.file, identity);
    if (check.error != 0) {
        return check.error;
    }
    if (check.refused()) {
        files.refusal = check.refusal;
        return EEXIST;
    }
    int error = 0;
    if (!files.file.isOpen()) {
        error = openForWriting(files.current, files.file);
    } else if (identity.kind == FileKind::Regular) {
        error = truncateFile(files.file, 0);
    }
    if (error == 0) {
        files.written.push_back(files.current);
    }
    return error;
}

int writeCleaned(void* context, std::string_view bytes) {
    auto& files = *static_cast<CleanedFiles*>(context);
    OutputBuffer& buffer = *files.buffer;
    if (bytes.size() > buffer.freeRoom()) {
        if (const int error = buffer.flush(); error != 0) {
            return error;
        }
    }
    if (bytes.size() > buffer.capacity()) {
        std::size_t written = 0;
        return writeAll(files.file, bytes.data(), bytes.size(), written);
    }
    std::memcpy(buffer.room(bytes.size()), bytes.data(), bytes.size());
    buffer.commit(bytes.size());
    return buffer.error();
}

// Checks one file and returns its report; failures are worded in it.
CheckReport checkFile(std::string_view name, const std::string* cleanPath) {
    CheckReport failed;
    File input;
    FileIdentity identity;
    const bool standardInput = name == "-";
    int error = standardInput ? 0 : openForReading(std::string(name), input);
    if (error == 0) {
        error = standardInput ? identifyStandard(StandardStream::Input, identity) : identify(input, identity);
    }
    if (error == 0 && identity.kind == FileKind::Directory) {
        error = EISDIR;
    }
    if (error == 0 && isUnreadableStandardInput(identity)) {
        error = EBADF;
    }
    if (error != 0) {
        failed.readError = error;
        failed.failure = systemReason(error);
        return failed;
    }
    const ByteSource source{readInput, standardInput ? nullptr : &input};
    if (cleanPath == nullptr) {
        CheckReport report = checkNavText(source);
        if (report.readError != 0) {
            report.failure = systemReason(report.readError);
        }
        return report;
    }
    CleanedFiles files{*cleanPath, identity, {}, {}, {}, {}};
    OutputBuffer buffer({writeCleanedBytes, &files}, std::size_t{1} << 20);
    files.buffer = &buffer;
    const CleanedSink sink{startPart, writeCleaned, &files};
    CheckReport report = checkNavText(source, &sink);
    if (const int closeError = closePart(files); report.writeError == 0) {
        report.writeError = closeError;
    }
    if (report.readError != 0) {
        report.failure = systemReason(report.readError);
    } else if (report.writeError != 0) {
        report.failedFile = files.current;
        report.failure = files.refusal.empty() ? systemReason(report.writeError) : files.refusal;
    }
    report.cleanedFiles = files.written;
    return report;
}

int run(const std::vector<std::string>& args) {
    constexpr std::array<CommandOption, 6> kOptions{
        {{"--brief"}, {"--json"}, {"--clean", true}, {"-h"}, {"--help"}, {"--version"}}};
    Form form = Form::Text;
    std::string cleanPath; // none: no cleaned text
    std::vector<std::string> files;
    CommandLine line(args, kOptions);
    for (CommandWord word; line.next(word);) {
        if (word.kind == CommandWord::Kind::Operand) {
            appendOperandFiles(files, word.text);
        } else if (word.kind == CommandWord::Kind::Unknown) {
            return usageError("unrecognized option '" + escaped(word.text) + "'");
        } else if (word.kind == CommandWord::Kind::NoValue) {
            return usageError("'" + std::string(word.text) + "' wants the name of the cleaned text's file");
        } else if (word.text == "--brief") {
            form = Form::Brief;
        } else if (word.text == "--json") {
            form = Form::Json;
        } else if (word.text == "--clean") {
            cleanPath = word.value;
        } else if (word.text == "--version") {
            return writeText(StandardStream::Output, "trelvo-check " TRELVO_VERSION "\n") == 0
                       ? kStatusSuccess
                       : kStatusFailure;
        } else { // -h, --help
            return writeText(StandardStream::Output, kHelp) == 0 ? kStatusSuccess : kStatusFailure;
        }
    }
    if (files.empty()) {
        return usageError("missing file operand");
    }
    if (!cleanPath.empty() && files.size() != 1) {
        return usageError("'--clean' cleans one file");
    }
    int status = kStatusSuccess;
    for (const std::string_view name : files) {
        const CheckReport report = checkFile(name, cleanPath.empty() ? nullptr : &cleanPath);
        const Verdict verdict = verdictOf(report);
        if (verdict == Verdict::Failed) {
            if (report.failedFile.empty()) {
                message(name, report.failure, report.readErrorLine);
            } else {
                message(report.failedFile, report.failure);
            }
        }
        status = worseStatus(status, verdictStatus(verdict));
        const std::string text = form == Form::Brief  ? briefLine(report, name)
                                 : form == Form::Json ? jsonLine(report, name)
                                                      : reportText(report, name);
        if (const int error = writeText(StandardStream::Output, text); error != 0) {
            message("standard output", systemReason(error));
            return kStatusFailure;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    return run(commandLineArguments(argc, argv));
}
