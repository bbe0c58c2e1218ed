/*
 * Turns a finished CheckReport into a verdict and into three forms of output: a report of several
 * lines, one brief line and one JSON line. All three take their verdict from verdictOf, which in
 * turn uses firstBadLine, so they agree on whether a text has findings. Nothing here changes the
 * report. Line number 0 stands for no line throughout, and a LineList may count more lines than it
 * holds.
 */
#include "check/check_report.hpp"

#include "cli/messages.hpp"

#include <cstdio>
#include <string>

namespace {

// The first line that trelvo does not take whole as a sample of its own,
// or 0.
std::uint64_t firstBadLine(const CheckReport& r) {
    std::uint64_t first = 0;
    // Keeps the smallest line number and passes over 0: of 0, 12 and 7, the result is 7.
    const auto take = [&first](std::uint64_t line) {
        if (line != 0 && (first == 0 || line < first)) {
            first = line;
        }
    };
    take(r.malformed.empty() ? 0 : r.malformed.front().line);
    for (const LineList* list : {&r.headers, &r.comments, &r.multiLine, &r.shortLines, &r.longLines,
                                 &r.cutRests, &r.zeroTimes, &r.midnightSamples, &r.uncopied}) {
        take(list->first());
    }
    take(r.partialEnd);
    take(r.notText);
    // The line where trelvo stops is bad as well, but stopLine counts only when trelvo does not
    // complete.
    take(r.completes ? 0 : r.stopLine);
    return first;
}

// Microseconds as seconds with all six decimals: 1500000 gives 1.500000 s.
std::string seconds(std::int64_t microseconds) {
    char text[40];
    const auto n = std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(microseconds) / 1e6);
    return {text, static_cast<std::size_t>(n)};
}

// No rate is known at 0 or below. Six significant digits hide small rounding, so 99.9999999 prints
// as 100 Hz.
std::string rate(double hertz) {
    if (hertz <= 0) {
        return "none";
    }
    char text[40];
    const auto n = std::snprintf(text, sizeof text, "%.6g Hz", hertz);
    return {text, static_cast<std::size_t>(n)};
}

// "3 (lines 4, 9, 12, ...)", or "none".
std::string listed(const LineList& list) {
    if (list.count == 0) {
        return "none";
    }
    std::string out = std::to_string(list.count) + (list.count == 1 ? " (line " : " (lines ");
    for (std::size_t i = 0; i < list.lines.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(list.lines[i]);
    }
    return out + (list.count > list.lines.size() ? ", ...)" : ")");
}

// Holds the lines kept and has no mark for those left out; a reader has to compare it with a
// separate count where one is given.
std::string jsonLines(const LineList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.lines.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        out += std::to_string(list.lines[i]);
    }
    return out + "]";
}

std::string jsonNumberOrNull(std::uint64_t value) {
    return value == 0 ? "null" : std::to_string(value);
}

} // namespace

// A read or write error comes before everything else, since the rest of the report may then cover
// a part of the text. Otherwise Ok needs at least one sample, no bad line and no irregular time.
// Gaps, backward steps, repeated times and midnight crossings are not in firstBadLine, so a text
// can have findings and no first bad line.
Verdict verdictOf(const CheckReport& r) {
    if (r.readError != 0 || r.writeError != 0) {
        return Verdict::Failed;
    }
    const TimeLineReport& t = r.time;
    const bool clean = r.completes && r.samples > 0 && r.malformedCount == 0 && firstBadLine(r) == 0 &&
                       t.gaps == 0 && t.backward.count == 0 && t.repeated.count == 0 && t.midnight.count == 0;
    return clean ? Verdict::Ok : Verdict::Findings;
}

std::string reportText(const CheckReport& r, std::string_view name) {
    std::string out = escaped(name) + ": " + std::string(verdictWord(verdictOf(r))) + "\n";
    const auto line = [&out](std::string_view text) {
        out += "  ";
        out += text;
        out += '\n';
    };
    if (!r.failure.empty()) {
        // Names the place as closely as it is known: the file at fault if it is not the text, else
        // the line where reading failed, else the reason alone.
        line(!r.failedFile.empty()  ? escaped(r.failedFile) + ": " + r.failure
             : r.readErrorLine != 0 ? "line " + std::to_string(r.readErrorLine) + ": " + r.failure
                                    : r.failure);
        // A read error with a line came after part of the text was checked, so the report goes on
        // with what was found up to there.
        if (r.readError != 0 && r.readErrorLine == 0) {
            return out; // it could not be opened
        }
    }
    if (r.notText != 0) {
        line("not navigation text: a NUL or control byte at line " + std::to_string(r.notText) +
             (r.notTextStops ? " (a record file?); checked no further" : " (a record file?)"));
    }
    if (r.completes) {
        line("trelvo: writes " + plural(r.records, "record", "records") + " and prints \"" + r.spanLine +
             "\"");
    } else {
        line("trelvo: stops at line " + std::to_string(r.stopLine) + ": " + r.stopReason + ", after " +
             plural(r.records, "record", "records"));
    }
    const TimeLineReport& t = r.time;
    // The first and last times mean something only when a time other than zero was seen. With
    // times but no step forward there is no median, and so no rate to print.
    if (t.times == 0) {
        line("samples: " + std::to_string(r.samples) + ", no time that is not zero");
    } else {
        line("samples: " + std::to_string(r.samples) + ", from " + clockText(t.first) + " to " +
             clockText(t.last) +
             (t.medianInterval == 0
                  ? std::string(", no step forward")
                  : ", median interval " + seconds(t.medianInterval) + " (" + rate(t.rate) + ")"));
    }
    for (const BadLine& bad : r.malformed) {
        line("malformed line " + std::to_string(bad.line) + ": " + bad.reason);
    }
    // Each malformed line kept has its own line above; the total is added only when there were
    // more than those.
    if (r.malformedCount > r.malformed.size()) {
        line("malformed lines: " + std::to_string(r.malformedCount) + " in all");
    }
    struct Kind {
        // A reference into the report, so that the table below copies no list.
        const LineList& list;
        std::string_view what;
    };
    for (const Kind& kind : {
             Kind{r.headers, "header lines before the first sample, left out"},
             Kind{r.comments, "comment lines, left out"},
             Kind{r.multiLine, "samples that trelvo reads from more than one line (a line cut short?)"},
             Kind{r.shortLines, "lines with fewer than seven numbers, left out"},
             Kind{r.longLines, "lines with more than seven numbers (trelvo takes the first seven)"},
             Kind{r.cutRests, "lines cut at 512 characters after the seventh number"},
             Kind{r.zeroTimes, "samples with time zero, which trelvo drops"},
             Kind{r.midnightSamples, "00:00:00 samples, each the first of a new day, which trelvo drops (a "
                                     "zero time); --clean writes each first in its day's part"},
             Kind{r.uncopied, "samples with numbers too long to copy, left out"},
         }) {
        // Kinds that did not occur are left out, so a text without findings gets a short report.
        if (kind.list.count != 0) {
            line(std::string(kind.what) + ": " + listed(kind.list));
        }
    }
    if (r.partialEnd != 0) {
        line("partial sample at the end, from line " + std::to_string(r.partialEnd) + ", which trelvo drops");
    }
    if (t.gaps != 0) {
        line("gaps (steps longer than 1.5 x the median): " + std::to_string(t.gaps) + ", missing " +
             seconds(t.missing) + "; longest " + seconds(t.longestGap) + " before line " +
             std::to_string(t.longestGapLine));
    }
    if (t.backward.count != 0) {
        line("backward steps (a restart?): " + listed(t.backward));
    }
    if (t.repeated.count != 0) {
        line("repeated times: " + listed(t.repeated));
    }
    // One line for each crossing kept, as each is a place to split the text; the total follows
    // when there were more.
    for (const std::uint64_t at : t.midnight.lines) {
        line("midnight crossing before line " + std::to_string(at) +
             ": trelvo writes one day on every record; convert the text from this line on with the next day "
             "(--clean writes the parts apart)");
    }
    if (t.midnight.count > t.midnight.lines.size()) {
        line("midnight crossings: " + std::to_string(t.midnight.count) + " in all");
    }
    // Left out when a control byte or a read error has been reported above, as that already
    // explains the missing samples.
    if (r.samples == 0 && r.notText == 0 && r.readError == 0) {
        line("no sample");
    }
    // After a write error the parts are not listed, since the last of them may be incomplete. Part
    // 0 has the first sample's day, part 2 that day + 2.
    for (std::size_t part = 0; part < r.cleanedFiles.size() && r.writeError == 0; ++part) {
        line("cleaned text: " + escaped(r.cleanedFiles[part]) +
             (part == 0 ? std::string(" (the day of the first sample)")
                        : " (that day + " + std::to_string(part) + ")"));
    }
    return out;
}

// Every field is present whatever the verdict, with a word such as none in place of a missing
// value, so that the lines of several texts can be compared.
std::string briefLine(const CheckReport& r, std::string_view name) {
    const TimeLineReport& t = r.time;
    const std::uint64_t bad = firstBadLine(r);
    std::string out = escaped(name) + ": " + std::string(verdictWord(verdictOf(r)));
    out += ", samples " + std::to_string(r.samples);
    out += t.times == 0 ? ", times none" : ", " + clockText(t.first) + " to " + clockText(t.last);
    out += ", rate " + rate(t.rate);
    out += ", gaps " + std::to_string(t.gaps) + " (" + seconds(t.missing) + ")";
    out += ", backward " + std::to_string(t.backward.count);
    out += ", midnight " +
           (t.midnight.count == 0 ? std::string("none") : "line " + std::to_string(t.midnight.first()));
    // Added to the midnight field because such a sample opens a new day but is missing from
    // trelvo's records.
    if (r.midnightSamples.count != 0) {
        out += " (00:00:00 at line " + std::to_string(r.midnightSamples.first()) + ", dropped by trelvo)";
    }
    out += ", first bad line " + (bad == 0 ? std::string("none") : std::to_string(bad));
    return out + "\n";
}

std::string jsonLine(const CheckReport& r, std::string_view name) {
    const TimeLineReport& t = r.time;
    // With no time other than zero, null is written instead of a clock time that no sample has.
    const auto time = [&t](std::int64_t value) {
        return t.times == 0 ? std::string("null") : jsonString(clockText(value));
    };
    std::string out = "{\"file\":" + jsonString(name);
    out += ",\"verdict\":" + jsonString(verdictWord(verdictOf(r)));
    out += ",\"samples\":" + std::to_string(r.samples);
    out += ",\"records\":" + std::to_string(r.records);
    out += ",\"trelvo_completes\":" + std::string(r.completes ? "true" : "false");
    out += ",\"span_line\":" + (r.completes ? jsonString(r.spanLine) : std::string("null"));
    // Passing 0 for a text that completes gives null, whatever stopLine holds.
    out += ",\"stop_line\":" + jsonNumberOrNull(r.completes ? 0 : r.stopLine);
    out += ",\"stop_reason\":" + (r.completes ? std::string("null") : jsonString(r.stopReason));
    out += ",\"first_time\":" + time(t.first);
    out += ",\"last_time\":" + time(t.last);
    // Durations stay whole microseconds here, without the rounding of the text forms; 0 means that
    // there was no step forward.
    out += ",\"median_interval_us\":" + std::to_string(t.medianInterval);
    out += ",\"gaps\":" + std::to_string(t.gaps);
    out += ",\"missing_us\":" + std::to_string(t.missing);
    out += ",\"longest_gap_us\":" + std::to_string(t.longestGap);
    out += ",\"backward_steps\":" + std::to_string(t.backward.count);
    out += ",\"repeated_times\":" + std::to_string(t.repeated.count);
    out += ",\"midnight_crossings\":" + std::to_string(t.midnight.count);
    // Can be shorter than the count in midnight_crossings, as it holds the lines kept.
    out += ",\"midnight_lines\":" + jsonLines(t.midnight);
    out += ",\"malformed_lines\":" + std::to_string(r.malformedCount);
    out += ",\"header_lines\":" + std::to_string(r.headers.count);
    out += ",\"comment_lines\":" + std::to_string(r.comments.count);
    out += ",\"multi_line_samples\":" + std::to_string(r.multiLine.count);
    out += ",\"short_lines\":" + std::to_string(r.shortLines.count);
    out += ",\"long_lines\":" + std::to_string(r.longLines.count);
    out += ",\"cut_lines\":" + std::to_string(r.cutRests.count);
    out += ",\"zero_times\":" + std::to_string(r.zeroTimes.count);
    out += ",\"midnight_samples\":" + jsonLines(r.midnightSamples);
    out += ",\"partial_end_line\":" + jsonNumberOrNull(r.partialEnd);
    out += ",\"not_text_line\":" + jsonNumberOrNull(r.notText);
    out += ",\"first_bad_line\":" + jsonNumberOrNull(firstBadLine(r));
    out += ",\"parts\":" + std::to_string(r.parts);
    // The worded reason alone; the file or line at fault, which reportText puts before it, is not
    // in this field.
    out += ",\"error\":" + (r.failure.empty() ? std::string("null") : jsonString(r.failure));
    return out + "}\n";
}
