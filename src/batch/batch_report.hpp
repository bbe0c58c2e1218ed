#pragma once

// What trelvo-batch says of each file and of the whole batch: the verdict,
// the line for a person, the JSON line, and the join of JSON lines from
// several runs (a campaign run on several machines). Pure: the program
// writes what these return.

#include "batch/file_conversion.hpp"
#include "cli/verdict.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A line that the records leave out, and why.
struct LeftOutLine {
    std::uint64_t line = 0;
    std::string why;
};

// One file of a batch as its line tells it.
struct FileSummary {
    std::string name;
    Verdict verdict = Verdict::Failed;
    bool skipped = false;         // its output was up to date: the counts as then, not the lines left out
    std::string failure;          // Failed: what went wrong, in the words of a message
    std::string failedFile;       // the file at fault when it is not the text (its output)
    std::uint64_t failedLine = 0; // the text's line where a read failed
    std::uint64_t records = 0;
    std::uint64_t leftOut = 0;
    std::vector<LeftOutLine> firstLeftOut; // the first kListedFindings, in line order
    std::int32_t firstDay = 0;
    std::uint64_t days = 0;
    std::uint64_t gaps = 0;
    std::uint64_t stepsBack = 0;
    std::uint64_t repeated = 0;  // times equal to the one before
    std::uint64_t longLines = 0; // lines with words after the seventh number (kept, the words not)
};

// Ok: every line of the text is in the output, one record each, on a time
// line with no gap, step back or repeated time (a midnight crossing is the
// next day, no finding); Findings: something needs a look; Failed: the text
// could not be read or the output written.
FileSummary summaryOf(std::string_view name, const FileConversion& conversion);

// "NAME: VERDICT, N records, ..." with a line feed; name escaped here.
std::string fileLine(const FileSummary& summary);
// One JSON object on one line, every key always there.
std::string fileJson(const FileSummary& summary);

// The whole batch: counts of its files and records, and its status.
struct BatchTotals {
    std::uint64_t files = 0;
    std::uint64_t ok = 0;
    std::uint64_t findings = 0;
    std::uint64_t failed = 0;
    std::uint64_t skipped = 0;
    std::uint64_t records = 0;
    std::uint64_t leftOut = 0;
    int status = kStatusSuccess;
};

void addToTotals(BatchTotals& totals, const FileSummary& summary);
// "trelvo-batch: N files: ...", with a line feed.
std::string totalsLine(const BatchTotals& totals);
std::string totalsJson(const BatchTotals& totals);

// Takes one line of fileJson's into the totals; false when it is not one.
bool addJsonLine(BatchTotals& totals, std::string_view line);
// Takes each line of a text of fileJson's lines into the totals (a line
// may end in CR LF; an empty line is passed over) and gives the numbers of
// the lines, from 1, that are not one.
std::vector<std::uint64_t> addJsonLines(BatchTotals& totals, std::string_view text);
