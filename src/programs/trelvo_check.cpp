// trelvo-check [--brief | --json] [--clean=OUT] FILE...: tells, for each
// navigation text, what trelvo will make of it and everything in it that
// departs from one whole sample per line; with --clean, writes the text
// trelvo should convert.

#include "check/check_files.hpp"
#include "check/check_report.hpp"
#include "check/nav_check.hpp"
#include "cli/command_line.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "core/byte_io.hpp"
#include "platform/platform.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks navigation texts one after another and prints a result for each in the form chosen on the
// command line. The whole line is parsed before the first file is opened, so an option given after
// a file name still applies to that file. Each file then goes through checkFile, whose report
// yields a verdict, a text for standard output and, on failure, a message on standard error. The
// verdicts are folded into one exit status, so a file that fails does not keep the later ones from
// being checked.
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
    "                   OUT: one whole sample per line, each number as written,\n"
    "                   without the lines left out; after each midnight crossing\n"
    "                   a further part, OUT with +1, +2, ... before its\n"
    "                   extension, to be converted with the next day (one FILE\n"
    "                   only)\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status: 0 if trelvo converts every file whole, line by line, with no\n"
    "gap, step back or midnight crossing; 3 if something in a file needs a look;\n"
    "2 if a file could not be read or the cleaned text not written; 1 for a\n"
    "wrong command line.\n";

// One value rather than two flags, so that when --brief and --json are both given the later one
// wins.
enum class Form { Text, Brief, Json };

// A line of 0 stands for no particular line. The result of the write is dropped because a failing
// standard error leaves nowhere to report it.
void message(std::string_view file, std::string_view problem, std::uint64_t line = 0) {
    (void)writeText(StandardStream::Error, messageLine("trelvo-check", file, line, problem));
}

int usageError(const std::string& problem) {
    (void)writeText(StandardStream::Error, usageErrorText("trelvo-check", problem));
    return kStatusUsage;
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
            // The message can speak of the cleaned text's file because --clean is the one option
            // in the table that takes a value; a second such option would need a message of its
            // own.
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
    // Counts the files after the operands were expanded, not the operands, because a single OUT
    // cannot serve the texts of several files.
    if (!cleanPath.empty() && files.size() != 1) {
        return usageError("'--clean' cleans one file");
    }
    int status = kStatusSuccess;
    for (const std::string_view name : files) {
        // The path goes by pointer so that null can say that no cleaned text is wanted.
        const CheckReport report = checkFile(name, cleanPath.empty() ? nullptr : &cleanPath);
        const Verdict verdict = verdictOf(report);
        if (verdict == Verdict::Failed) {
            // An empty failedFile puts the failure on the checked text itself, where a line number
            // may help; otherwise the file named in the report is at fault, and the line in the
            // text is left out.
            if (report.failedFile.empty()) {
                message(name, report.failure, report.readErrorLine);
            } else {
                message(report.failedFile, report.failure);
            }
        }
        status = worseStatus(status, verdictStatus(verdict));
        // The text is built and written for a failed file as well, so standard output keeps an
        // entry for each file checked.
        const std::string text = form == Form::Brief  ? briefLine(report, name)
                                 : form == Form::Json ? jsonLine(report, name)
                                                      : reportText(report, name);
        // Without standard output the remaining results could not be shown, so the run stops here
        // with the failure status, whatever the files before gave.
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
