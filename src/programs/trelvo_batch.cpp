// trelvo-batch [OPTION]... DAY FILE...: converts a folder of navigation
// texts, each into NAME.bin, with the record of every whole sample and its
// day, and tells for each file what it left out; --report joins the JSON
// lines of several runs into one verdict.

#include "batch/batch_run.hpp"
#include "batch/whole_number.hpp"
#include "cli/command_line.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Reads the batch converter's command line and hands the work to runBatch, or to joinReports when
// --report is given. Options go into one BatchOptions as they are read, while operands are only
// collected, since what the first one means depends on whether --report stands anywhere on the
// line. The operands are then turned into a day and a list of files, and a line that cannot be
// used ends in usageError before either function is called. The status that comes back becomes the
// exit status through main.
constexpr std::string_view kHelp =
    "Usage: trelvo-batch [OPTION]... DAY FILE...\n"
    "  or:  trelvo-batch [--json] --report FILE.jsonl...\n"
    "Convert navigation texts as trelvo does, each FILE into NAME.bin beside it\n"
    "(NAME: FILE without its last extension): the record of every whole sample,\n"
    "one per line, with the day DAY, DAY+1 after the first midnight crossing,\n"
    "DAY+2 after a second. Malformed lines, lines with fewer than seven numbers,\n"
    "headers and comments are left out and counted. One line per file, in the\n"
    "order given (verdict, records written, lines left out with the first few\n"
    "line numbers and why, days, gaps, steps back), then one for the batch.\n"
    "Each output is written under a temporary name and renamed when whole; a\n"
    "file whose output is up to date (the manifest .trelvo-batch in the output\n"
    "folder says so) is skipped.\n"
    "\n"
    "      --out=DIR    write the outputs and the manifest in DIR\n"
    "      --force      convert every file, even one whose output is up to date\n"
    "      --jobs=N     convert N files at a time (default: the machine's cores)\n"
    "      --json       one JSON object per file and line, every key always there\n"
    "      --report     join the --json lines of earlier runs, in the files given,\n"
    "                   into the batch's line and status\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status: 0 if every text was converted whole, line by line, with no\n"
    "gap, step back or repeated time; 3 if something in a file needs a look;\n"
    "2 if a file could not be read or its output written; 1 for a wrong command\n"
    "line; 128 + N when signal N interrupted the batch.\n";

// Returns the usage status so that a caller can report and leave in one statement; a failed write
// is ignored, as the status already tells of the error.
int usageError(const std::string& problem) {
    (void)writeText(StandardStream::Error, usageErrorText("trelvo-batch", problem));
    return kStatusUsage;
}

int run(const std::vector<std::string>& args) {
    // The value true marks an option that takes a value. An option added here needs its own branch
    // in the loop below, or it falls into the last else and prints the help.
    constexpr std::array<CommandOption, 8> kOptions{{{"--out", true},
                                                     {"--force"},
                                                     {"--jobs", true},
                                                     {"--json"},
                                                     {"--report"},
                                                     {"-h"},
                                                     {"--help"},
                                                     {"--version"}}};
    BatchOptions options;
    // hardware_concurrency may give 0 when the count is unknown, so the default is held to at
    // least one job.
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    bool join = false;
    std::vector<std::string_view> operands;
    CommandLine line(args, kOptions);
    for (CommandWord word; line.next(word);) {
        // The kind is tested before the text: an --out without its value would otherwise reach the
        // branch that stores word.value.
        if (word.kind == CommandWord::Kind::Operand) {
            operands.push_back(word.text);
        } else if (word.kind == CommandWord::Kind::Unknown) {
            return usageError("unrecognized option '" + escaped(word.text) + "'");
        } else if (word.kind == CommandWord::Kind::NoValue) {
            return usageError("'" + std::string(word.text) + "' wants a value");
        } else if (word.text == "--out") {
            options.outDir = word.value;
        } else if (word.text == "--jobs") {
            // wholeNumber stores into options.jobs directly, and the range is tested only once it
            // has succeeded: 1024 passes, 0 and 1025 are refused.
            if (!wholeNumber(word.value, options.jobs) || options.jobs == 0 || options.jobs > 1024) {
                return usageError("'--jobs' wants a count from 1 to 1024, not '" + escaped(word.value) + "'");
            }
        } else if (word.text == "--force") {
            options.force = true;
        } else if (word.text == "--json") {
            options.json = true;
        } else if (word.text == "--report") {
            join = true;
        } else if (word.text == "--version") {
            return writeText(StandardStream::Output, "trelvo-batch " TRELVO_VERSION "\n") == 0
                       ? kStatusSuccess
                       : kStatusFailure;
        } else { // -h, --help
            return writeText(StandardStream::Output, kHelp) == 0 ? kStatusSuccess : kStatusFailure;
        }
    }
    std::vector<std::string> files;
    if (join) {
        for (const std::string_view operand : operands) {
            appendOperandFiles(files, operand);
        }
        // With --report no operand is a day, so the whole list counts as files, and json is the
        // one option passed on.
        return files.empty() ? usageError("missing file operand") : joinReports(files, options.json);
    }
    if (operands.empty()) {
        return usageError("missing day operand");
    }
    // The day is checked before the other operands are looked at, so a forgotten day shows up
    // here: with a.txt as the first operand, the message says that 'a.txt' is not a day.
    if (!batchDay(operands[0], options.day)) {
        return usageError("'" + escaped(operands[0]) + "' is not a day (a whole number)");
    }
    // Starts at 1 because operand 0 was the day; with the day alone the loop does nothing and the
    // test below reports the missing file.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        appendOperandFiles(files, operands[i]);
    }
    if (files.empty()) {
        return usageError("missing file operand");
    }
    return runBatch(options, files);
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    catchInterruptions();
    return run(commandLineArguments(argc, argv));
}
