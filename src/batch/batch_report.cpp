/*
 * Condenses a conversion's report into a FileSummary, prints it for a person or as JSON, and adds
 * summaries up into batch totals. The totals can be filled from summaries made in this run or from
 * JSON lines read back; both ways end in addToTotals, so they count alike. The reader is no
 * general JSON parser: it relies on the exact spelling that fileJson produces, so the keys and
 * verdict words there and in addJsonLine have to change together.
 */
#include "batch/batch_report.hpp"

#include "check/check_report.hpp"
#include "cli/messages.hpp"

#include <algorithm>
#include <charconv>

namespace {

void addLines(std::vector<LeftOutLine>& lines, const LineList& list, std::string_view why) {
    for (const std::uint64_t line : list.lines) {
        lines.push_back({line, std::string(why)});
    }
}

// Gives, for example, "3: header; 8: comment; ..." when five lines were left out and two are
// listed. The dots tell that leftOut counts more than the list holds.
std::string listedLines(const FileSummary& s) {
    std::string out;
    for (std::size_t i = 0; i < s.firstLeftOut.size(); ++i) {
        out += (i == 0 ? "" : "; ") + std::to_string(s.firstLeftOut[i].line) + ": " + s.firstLeftOut[i].why;
    }
    return out + (s.leftOut > s.firstLeftOut.size() ? "; ..." : "");
}

// The raw value of a key of fileJson's line: a number, true or false, or a
// string with its quotes. Each key follows a comma or the opening brace, and
// no string holds a quote unescaped, so the key is found as written.
std::string_view jsonValue(std::string_view line, std::string_view key) {
    // The two patterns match a key that opens the object and one that follows another value.
    // Including the quote and the colon keeps "left_out" from matching "left_out_lines".
    for (const char* before : {"{\"", ",\""}) {
        const std::string pattern = std::string(before) + std::string(key) + "\":";
        if (const std::size_t at = line.find(pattern); at != std::string_view::npos) {
            const std::string_view rest = line.substr(at + pattern.size());
            // The value ends at the first comma or brace, so this suits numbers, true or false,
            // and the verdict words, but would cut short a string that contains either character.
            return rest.substr(0, rest.find_first_of(",}"));
        }
    }
    return {};
}

bool jsonCount(std::string_view line, std::string_view key, std::uint64_t& value) {
    const std::string_view text = jsonValue(line, key);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to fill the whole value: "12x", a missing key and a number too large for 64
    // bits are all refused.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

FileSummary summaryOf(std::string_view name, const FileConversion& conversion) {
    const CheckReport& r = conversion.report;
    FileSummary s;
    s.name = name;
    // A failed file returns early with all its counts at zero, so it adds no records or left-out
    // lines to the totals, even if some were written before the failure.
    if (!r.failure.empty() || r.readError != 0 || r.writeError != 0) {
        s.verdict = Verdict::Failed;
        s.failure = r.failure;
        s.failedFile = r.failedFile;
        s.failedLine = r.readErrorLine;
        return s;
    }
    s.records = conversion.written;
    s.firstDay = conversion.firstDay;
    // With nothing written there is no day to name, and zero here makes fileLine leave the day
    // out.
    s.days = conversion.written == 0 ? 0 : conversion.days;
    s.gaps = r.time.gaps;
    s.stepsBack = r.time.backward.count;
    s.repeated = r.time.repeated.count;
    s.longLines = r.longLines.count;
    for (const BadLine& bad : r.malformed) {
        s.firstLeftOut.push_back({bad.line, bad.reason});
    }
    addLines(s.firstLeftOut, r.headers, "header");
    addLines(s.firstLeftOut, r.comments, "comment");
    addLines(s.firstLeftOut, r.shortLines, "fewer than seven numbers");
    addLines(s.firstLeftOut, r.zeroTimes, "zero time, which trelvo drops");
    addLines(s.firstLeftOut, r.uncopied, "numbers too long");
    // The total is taken from the counts, not from the length of the list, which holds only the
    // lines that the report kept.
    s.leftOut = r.malformedCount + r.headers.count + r.comments.count + r.shortLines.count +
                r.zeroTimes.count + r.uncopied.count;
    if (r.partialEnd != 0) {
        s.firstLeftOut.push_back({r.partialEnd, "a sample cut short by the end of the text"});
        ++s.leftOut;
    }
    // A control byte that did not stop the reading adds no left-out line here, but it still rules
    // out an Ok verdict below.
    if (r.notText != 0 && r.notTextStops) {
        s.firstLeftOut.push_back({r.notText, "not text: a NUL or control byte; read no further"});
        ++s.leftOut;
    }
    // Lines were added kind by kind, so they are sorted before the cut; cutting first could drop a
    // low line number in favour of a higher one. The sort is stable, so two reasons for one line
    // stay in the order they were added.
    std::stable_sort(s.firstLeftOut.begin(), s.firstLeftOut.end(),
                     [](const LeftOutLine& a, const LeftOutLine& b) { return a.line < b.line; });
    if (s.firstLeftOut.size() > kListedFindings) {
        s.firstLeftOut.resize(kListedFindings);
    }
    // A text that gave no records is Findings even when nothing else was noted, so an empty file
    // does not count as Ok.
    const bool whole = s.records > 0 && s.leftOut == 0 && s.longLines == 0 && r.notText == 0 && s.gaps == 0 &&
                       s.stepsBack == 0 && s.repeated == 0;
    s.verdict = whole ? Verdict::Ok : Verdict::Findings;
    return s;
}

std::string fileLine(const FileSummary& s) {
    std::string out = escaped(s.name) + ": " + std::string(verdictWord(s.verdict));
    if (s.verdict == Verdict::Failed) {
        const std::string line = s.failedLine == 0 ? "" : "line " + std::to_string(s.failedLine) + ": ";
        const std::string file = s.failedFile.empty() ? "" : escaped(s.failedFile) + ": ";
        return out + ", " + file + line + s.failure + "\n";
    }
    out += s.skipped ? ", up to date, " : ", ";
    out += plural(s.records, "record", "records");
    if (s.leftOut != 0) {
        out += ", " + plural(s.leftOut, "line", "lines") + " left out";
        // A skipped file has a count but no list, and without this test it would print "(; ...)".
        out += s.firstLeftOut.empty() ? "" : " (" + listedLines(s) + ")";
    }
    if (s.longLines != 0) {
        out += ", " + plural(s.longLines, "line", "lines") + " with words after the seventh number";
    }
    if (s.days == 1) {
        out += ", day " + std::to_string(s.firstDay);
    } else if (s.days > 1) {
        // The last day is firstDay + days - 1: first day 100 and 3 days give 102. The sum is made
        // unsigned because signed overflow is undefined; a run past 2147483647 wraps to
        // -2147483648 instead.
        const auto last = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.firstDay) +
                                                    static_cast<std::uint32_t>(s.days - 1));
        out += ", days " + std::to_string(s.firstDay) + " to " + std::to_string(last);
    }
    if (s.gaps != 0) {
        out += ", " + plural(s.gaps, "gap", "gaps");
    }
    if (s.stepsBack != 0) {
        out += ", " + plural(s.stepsBack, "step back", "steps back");
    }
    if (s.repeated != 0) {
        out += ", " + plural(s.repeated, "repeated time", "repeated times");
    }
    return out + "\n";
}

std::string fileJson(const FileSummary& s) {
    std::string lines = "[";
    for (std::size_t i = 0; i < s.firstLeftOut.size(); ++i) {
        lines += (i == 0 ? "{\"line\":" : ",{\"line\":") + std::to_string(s.firstLeftOut[i].line) +
                 ",\"why\":" + jsonString(s.firstLeftOut[i].why) + "}";
    }
    lines += "]";
    // The words true and false and the bare numbers are what addJsonLine compares and parses, so
    // quotes or spaces added around them would make it refuse the line.
    return "{\"file\":" + jsonString(s.name) + ",\"verdict\":\"" + std::string(verdictWord(s.verdict)) +
           "\",\"skipped\":" + (s.skipped ? "true" : "false") + ",\"failure\":" + jsonString(s.failure) +
           ",\"records\":" + std::to_string(s.records) + ",\"left_out\":" + std::to_string(s.leftOut) +
           ",\"left_out_lines\":" + lines + ",\"first_day\":" + std::to_string(s.firstDay) +
           ",\"days\":" + std::to_string(s.days) + ",\"gaps\":" + std::to_string(s.gaps) +
           ",\"steps_back\":" + std::to_string(s.stepsBack) + ",\"repeated\":" + std::to_string(s.repeated) +
           ",\"long_lines\":" + std::to_string(s.longLines) + "}\n";
}

void addToTotals(BatchTotals& t, const FileSummary& s) {
    ++t.files;
    // The conditional picks one of the three counters and the increment acts on that one, so ok,
    // findings and failed always sum to files when the totals start from zero.
    ++(s.verdict == Verdict::Ok ? t.ok : s.verdict == Verdict::Findings ? t.findings : t.failed);
    t.skipped += s.skipped ? 1 : 0;
    t.records += s.records;
    t.leftOut += s.leftOut;
    t.status = worseStatus(t.status, verdictStatus(s.verdict));
}

std::string totalsLine(const BatchTotals& t) {
    return "trelvo-batch: " + plural(t.files, "file", "files") + ": " + std::to_string(t.ok) + " ok, " +
           std::to_string(t.findings) + " findings, " + std::to_string(t.failed) + " failed, " +
           std::to_string(t.skipped) + " up to date; " + plural(t.records, "record", "records") + ", " +
           plural(t.leftOut, "line", "lines") + " left out\n";
}

std::string totalsJson(const BatchTotals& t) {
    return "{\"files\":" + std::to_string(t.files) + ",\"ok\":" + std::to_string(t.ok) +
           ",\"findings\":" + std::to_string(t.findings) + ",\"failed\":" + std::to_string(t.failed) +
           ",\"skipped\":" + std::to_string(t.skipped) + ",\"records\":" + std::to_string(t.records) +
           ",\"left_out\":" + std::to_string(t.leftOut) + ",\"status\":" + std::to_string(t.status) + "}\n";
}

// Only verdict, skipped, records and left_out are read, since the totals need nothing else. A line
// of totalsJson's is refused because it has no verdict.
bool addJsonLine(BatchTotals& totals, std::string_view line) {
    FileSummary s;
    const std::string_view verdict = jsonValue(line, "verdict");
    const std::string_view skipped = jsonValue(line, "skipped");
    // jsonValue leaves the quotes on a string, so they are part of each comparison. "failed" needs
    // no assignment, as a new FileSummary starts out Failed.
    if (verdict == "\"ok\"") {
        s.verdict = Verdict::Ok;
    } else if (verdict == "\"findings\"") {
        s.verdict = Verdict::Findings;
    } else if (verdict != "\"failed\"") {
        return false;
    }
    if (skipped != "true" && skipped != "false") {
        return false;
    }
    s.skipped = skipped == "true";
    if (!jsonCount(line, "records", s.records) || !jsonCount(line, "left_out", s.leftOut)) {
        return false;
    }
    // Reached only when every value was read, so a refused line leaves the totals untouched. The
    // status is not in the line; it is worked out again from the verdict.
    addToTotals(totals, s);
    return true;
}

std::vector<std::uint64_t> addJsonLines(BatchTotals& totals, std::string_view text) {
    std::vector<std::uint64_t> notLines;
    std::uint64_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Empty lines are counted too, so the numbers returned match those an editor shows.
        ++lineNumber;
        // The CR goes before the test for an empty line; otherwise a blank line ending in CR LF
        // would be reported as not one of fileJson's.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && !addJsonLine(totals, line)) {
            notLines.push_back(lineNumber);
        }
    }
    return notLines;
}
