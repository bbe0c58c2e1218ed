// trelvo-dump [--csv | --json] [--summary | --brief] [--plot=OUT.svg] FILE...: shows
// the records of binary attitude files, one line each, sums each file up or
// draws one, and says what in them is not as the format wants.

#include "cli/command_line.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "core/attitude_record.hpp"
#include "platform/platform.hpp"
#include "records/dump_files.hpp"
#include "records/record_dump.hpp"
#include "records/record_summary.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The help names the carried slots as the record's layout table has them.
std::string helpText() {
    // Put together at run time because the phrase for the slots comes from a call, so this text
    // cannot be a constant as a fixed help text can. The adjacent literals on either side are
    // joined by the compiler first; the two plus signs only splice the phrase between them.
    return "Usage: trelvo-dump [OPTION]... FILE...\n"
           "Show the records of ORVEL binary attitude files, one line each: its index,\n"
           "day, seconds and microseconds as written in the record, the time of day\n"
           "that was written (mended where the record reads a second early; past\n"
           "24:00 after midnight), and the values of\n"
           "slots " +
           carriedSlotsPhrase() +
           ". With FILE -, read standard input.\n"
           "\n"
           "      --csv      comma-separated values with a header row\n"
           "      --json     one JSON object per record and line\n"
           "                 (both end with mended_time, the same time in seconds on\n"
           "                 one line through the days, the time to compute with)\n"
           "      --summary  in place of the records, each file summed up: its records,\n"
           "                 days, time, sampling interval, gaps, steps backwards,\n"
           "                 midnight crossings, repeated times, rounding steps and\n"
           "                 the range of each carried slot; with --json one JSON\n"
           "                 object per file\n"
           "      --brief    in place of the records, one line per file with its\n"
           "                 verdict: ok, findings or failed\n"
           "      --date=YYYY-MM-DD  the date of the first record's day: each CSV and\n"
           "                 JSON line ends with its date and time (ISO 8601, the next\n"
           "                 day's date after midnight), and the summary gives them\n"
           "      --names=NAME,...  name the carried slots (in the order of the columns)\n"
           "                 in the CSV header, the JSON keys, the summary and the plot\n"
           "      --join     with --summary, --brief or --plot, read the files as one\n"
           "                 recording in the order given (the parts of a midnight\n"
           "                 leg, a flight's legs): one time line, the joins and the\n"
           "                 day changes marked\n"
           "      --plot=OUT.svg, --plot OUT.svg  draw the carried slots of the one\n"
           "                 FILE (or the files, with --join) over the time of day\n"
           "                 into OUT.svg, a panel each, the gaps shaded\n"
           "  -h, --help     display this help and exit\n"
           "      --version  output version information and exit\n"
           "\n"
           "Times: time, mended_time and datetime are one time, the time written\n"
           "to the text (as trelvo-check reads it), as a time of day, in seconds\n"
           "from day 0, and as a date and time; day, seconds and microseconds are\n"
           "the record's fields, which read a second early at some whole seconds.\n"
           "\n"
           "Exit status: 0 if every record is sound, 1 for a wrong command line,\n"
           "2 if a file could not be read, ends in a partial record, or has a\n"
           "non-zero value in a slot that the format leaves zero; with --summary\n"
           "or --brief, 3 if every file was read but one has no records, gaps,\n"
           "steps backwards or repeated times.\n";
}

// Reports the problem and returns the status to leave with, so that each refusal in run is a
// single return statement.
int usageError(const std::string& problem) {
    (void)writeText(StandardStream::Error, usageErrorText("trelvo-dump", problem));
    return kStatusUsage;
}

// Works in three stages: the loop gathers the options, the tests after it refuse combinations that
// make no sense together, and then one of drawFiles, sumUpFiles and showRecords does the work and
// gives the status. The combinations are judged only after the loop, so that the order of the
// options does not matter to them.
int run(const std::vector<std::string>& args) {
    // The options marked true take a value. Any option without a branch of its own in the loop
    // ends in the last else, which prints the help.
    constexpr std::array<CommandOption, 11> kOptions{{{"--csv"},
                                                      {"--json"},
                                                      {"--summary"},
                                                      {"--brief"},
                                                      {"--plot", true},
                                                      {"--date", true},
                                                      {"--names", true},
                                                      {"--join"},
                                                      {"-h"},
                                                      {"--help"},
                                                      {"--version"}}};
    // Table also stands for no format given: the test for --plot below relies on that. Of --csv
    // and --json, the later one wins.
    DumpFormat format = DumpFormat::Table;
    bool summary = false;
    bool brief = false;
    std::string plotPath;
    DumpDate date;
    SlotNames names;
    bool join = false;
    std::vector<std::string> operandFiles;
    CommandLine line(args, kOptions);
    for (CommandWord word; line.next(word);) {
        if (word.kind == CommandWord::Kind::Operand) {
            appendOperandFiles(operandFiles, word.text);
        } else if (word.kind == CommandWord::Kind::Unknown) {
            return usageError("unrecognized option '" + escaped(word.text) + "'");
        } else if (word.kind == CommandWord::Kind::NoValue && word.text.starts_with("--date")) {
            // The missing values of --date and --names are caught before the general NoValue
            // branch further down, whose message about the drawing's file fits --plot only.
            return usageError("'--date' wants a date, YYYY-MM-DD");
        } else if (word.kind == CommandWord::Kind::NoValue && word.text.starts_with("--names")) {
            return usageError("'--names' wants the carried slots' names, NAME,NAME,...");
        } else if (word.text == "--names") {
            // An empty problem means that the names were accepted and names is filled in.
            if (const std::string problem = parseSlotNames(word.value, names); !problem.empty()) {
                return usageError("'--names': " + problem);
            }
        } else if (word.text == "--join") {
            join = true;
        } else if (word.kind == CommandWord::Kind::NoValue) {
            return usageError("'" + std::string(word.text) + "' wants the name of the drawing's file");
        } else if (word.text == "--date") {
            // A date that does not parse ends the run at once, so after the loop a false given can
            // only mean that --date was absent.
            date.given = parseDate(word.value, date.days);
            if (!date.given) {
                return usageError("'--date' wants a date, YYYY-MM-DD, not '" + escaped(word.value) + "'");
            }
        } else if (word.text == "--csv") {
            format = DumpFormat::Csv;
        } else if (word.text == "--json") {
            format = DumpFormat::Json;
        } else if (word.text == "--summary") {
            summary = true;
        } else if (word.text == "--brief") {
            // Brief is a form of summary: setting both lets the tests below ask for summary alone.
            summary = true;
            brief = true;
        } else if (word.text == "--plot") {
            plotPath = word.value;
        } else if (word.text == "--version") {
            return writeText(StandardStream::Output, "trelvo-dump " TRELVO_VERSION "\n") == 0
                       ? kStatusSuccess
                       : kStatusFailure;
        } else { // -h, --help
            return writeText(StandardStream::Output, helpText()) == 0 ? kStatusSuccess : kStatusFailure;
        }
    }
    // The views are taken only now that operandFiles has stopped growing; growth can move its
    // strings and leave earlier views dangling.
    const std::vector<std::string_view> files(operandFiles.begin(), operandFiles.end());
    if (files.empty()) {
        return usageError("missing file operand");
    }
    // Judges the format that was left at the end: --csv --json --summary passes as JSON, while
    // --json --csv --summary is refused.
    if (summary && format == DumpFormat::Csv) {
        return usageError("a summary is text or JSON, not CSV");
    }
    // Records are listed file by file, so joining has a meaning only for a summary or a drawing;
    // --brief passes because it has set summary.
    if (join && !summary && plotPath.empty()) {
        return usageError("'--join' reads the files as one recording for '--summary', '--brief' or '--plot'");
    }
    const ShownAs shown{summaryForm(format, brief), date, names};
    // Tested before summary because both may be asked for: drawFiles takes the summary flag along,
    // whereas the summary branch below would drop the drawing.
    if (!plotPath.empty()) {
        if (files.size() != 1 && !join) {
            return usageError("'--plot' draws one file, or with '--join' files as one recording");
        }
        // CSV with a summary was refused above, so the one format other than Table that gets past
        // this test is JSON with a summary.
        if (format != DumpFormat::Table && !summary) {
            return usageError("'--plot' shows no records; with '--summary' it sums the file up");
        }
        // Needs no join argument: after the test above, more than one file can only mean that
        // --join was given.
        return drawFiles(files, plotPath, summary, shown);
    }

    if (summary) {
        // Here join has to be passed on, since several files without it are allowed and the number
        // of files does not tell the two cases apart.
        return sumUpFiles(files, shown, join);
    }
    // Reached only without --summary, --brief, --plot and --join, the last because it was refused
    // above when it stood alone; the date and the names go in directly, as there is no summary
    // form to carry with them.
    return showRecords(files, format, date, names);
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    return run(commandLineArguments(argc, argv));
}
