#include "check/nav_check.hpp"

#include "cli/conversion_words.hpp"
#include "cli/messages.hpp"
#include "core/accepted_sample.hpp"
#include "core/attitude_record.hpp"
#include "core/byte_order.hpp"
#include "core/conversion.hpp"
#include "core/nav_reader.hpp"
#include "core/number/scan_number.hpp"
#include "core/number/streaming_number.hpp"
#include "core/time_span.hpp"
#include "core/white_space.hpp"
#include "time_line/time_line.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Records the line kernel converts per call, for their times.
constexpr std::size_t kScratchRecords = 2048;

// The time of a sample in microseconds of the day: the product of its
// decimal hours and 3 600 000 000 that the record's microseconds are built
// on (roundedMicroProduct), truncated. A record's seconds come from the
// exact product on their own, so a time just below a whole second has a
// record that reads almost a second early; this time does not.
// Held within +-4e18 (about 1.1e6 hours), so that the step between any two
// times, and a time continued past any count of midnights a text can hold,
// stays within 64 bits.
std::int64_t microsecondsOfDay(double time) {
    constexpr double kLimit = 4e18;
    return static_cast<std::int64_t>(std::clamp(roundedMicroProduct(time), -kLimit, kLimit));
}

// The same from a record and, where the record cannot tell, its line: a
// record whose microseconds are not zero has the product's whole
// microseconds in its two fields; one whose microseconds are zero may have
// seconds one short, and its line's time says.
std::int64_t microsecondsOfDay(const unsigned char* record, const char* line) {
    const auto seconds = static_cast<std::int32_t>(loadBigEndian32(record + kSecondsOffset));
    const auto microseconds = static_cast<std::int32_t>(loadBigEndian32(record + kMicrosecondsOffset));
    if (microseconds != 0) {
        return std::int64_t{seconds} * 1'000'000 + microseconds;
    }
    while (*line == ' ' || *line == '\t') {
        ++line;
    }
    TakenNumber number;
    while (number.take(*line)) {
        ++line;
    }
    double time = 0.0;
    (void)convertNumber(number, time); // the kernel read the same number
    return microsecondsOfDay(time);
}

// Takes a time into the time line; true when it follows a midnight
// crossing.
bool addToTimeLine(TimeLine& timeLine, std::int64_t time, std::uint64_t line) {
    const std::uint64_t crossings = timeLine.midnight.count;
    (void)addTime(timeLine, line, time);
    return timeLine.midnight.count != crossings;
}

LineList lineListOf(const Findings<TimeStep>& findings) {
    LineList list;
    list.count = findings.count;
    for (std::size_t i = 0; i < findings.listedCount && i < kListedLines; ++i) {
        list.lines.push_back(findings.listed[i].record);
    }
    return list;
}

// What the report keeps of the time line.
TimeLineReport reportOf(const TimeLine& timeLine) {
    TimeLineReport report;
    report.times = timeLine.times;
    report.first = timeLine.firstTime;
    report.last = timeLine.lastTime;
    report.medianInterval = medianInterval(timeLine);
    report.rate = samplingRate(timeLine);
    report.gaps = gapCount(timeLine);
    // Gaps of absurd times (a text of noise) may miss more than 64 bits hold.
    report.missing = static_cast<std::int64_t>(std::llround(std::min(gapTime(timeLine), 9e18)));
    if (const std::vector<TimeStep> gaps = longestGaps(timeLine); !gaps.empty()) {
        report.longestGap = gaps.front().length();
        report.longestGapLine = gaps.front().record;
    }
    report.backward = lineListOf(timeLine.backward);
    report.repeated = lineListOf(timeLine.repeated);
    report.midnight = lineListOf(timeLine.midnight);
    return report;
}

bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !isWhite(c)) || byte == 0x7F;
}

bool holdsControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), isControlByte);
}

bool isComment(std::string_view token) {
    return !token.empty() &&
           (token[0] == '#' || token[0] == '%' || token[0] == ';' || token.starts_with("//"));
}

// A header names the columns: its first word begins with a letter or a
// quote.
bool looksLikeAWord(std::string_view token) {
    const char c = token.empty() ? ' ' : token[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '"' || c == '\'';
}

// Whether a line of the common form holds a rest: text after its seventh
// number that is not white space, whether an eighth word or letters joined
// to the seventh number ("6abc", "6abc7"). The kernel read seven numbers, so
// six blanks are one between each two and no more: the usual line is told
// by a count that the compiler makes in vector steps, and its seventh word
// is what follows the last blank.
// The blanks (spaces and tabs) in [first, last), eight bytes at a time: a
// byte of x is zero exactly where the high bit of
// ~(((x & 0x7f..) + 0x7f..) | x | 0x7f..) is set.
std::size_t countBlanks(const char* first, const char* last) {
    constexpr std::uint64_t kLows = 0x7f7f7f7f7f7f7f7fU;
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    const auto zeros = [](std::uint64_t x) { return ~(((x & kLows) + kLows) | x | kLows); };
    std::size_t count = 0;
    for (; last - first >= 8; first += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, first, 8);
        count += static_cast<std::size_t>(
            std::popcount(zeros(word ^ (kOnes * ' ')) | zeros(word ^ (kOnes * '\t'))));
    }
    return count + static_cast<std::size_t>(std::count_if(first, last, isBlank));
}

bool holdsRest(const char* line, const char* end) {
    const char* seventh = nullptr; // where the seventh word begins
    const char* seventhEnd = end;
    if (countBlanks(line, end) == 6) {
        seventh = end;
        while (!isBlank(seventh[-1])) {
            --seventh;
        }
    } else {
        std::size_t words = 0;
        bool inWord = false;
        for (const char* p = line; p != end; ++p) {
            const bool white = isWhite(*p);
            if (!white && !inWord && ++words == 7) {
                seventh = p;
            } else if (!white && !inWord && words > 7) {
                return true;
            } else if (white && inWord && words == 7) {
                seventhEnd = p;
            }
            inWord = !white;
        }
    }
    // The line ends with a line feed, where the scanner stops.
    return seventh != nullptr && scanNumber(seventh).end != seventhEnd;
}

// The kernel takes lines with a rest too, but the checker reports a rest
// and leaves it out of the cleaned text: the kernel's lines end before the
// first that has one, which the reader then takes with its text. The span
// stays as the kernel widened it: the reader takes the same times again.
LinesAhead beforeFirstRest(const char* first, LinesAhead taken) {
    const char* line = first;
    for (std::size_t i = 0; i < taken.records; ++i) {
        const char* const end =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(taken.stop - line)));
        if (holdsRest(line, end)) {
            return {line, i};
        }
        line = end + 1;
    }
    return taken;
}

// Text held in memory as a byte source.
struct MemoryText {
    std::string_view text;
    std::size_t at = 0;
};

int readMemory(void* context, char* destination, std::size_t size, std::size_t& got) {
    auto& memory = *static_cast<MemoryText*>(context);
    got = std::min(size, memory.text.size() - memory.at);
    std::memcpy(destination, memory.text.data() + memory.at, got);
    memory.at += got;
    return 0;
}

// The numbers' texts of a sample from i on, each followed by a space, the
// last by a line feed.
void appendNumbers(std::string& out, const SampleText& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const std::size_t start = i == 0 ? 0 : text.ends[i - 1];
        out.append(text.numbers, start, text.ends[i] - start);
        out.push_back(i + 1 == to ? '\n' : ' ');
    }
}

class Checker {
public:
    explicit Checker(const CleanedSink* cleaned) : cleaned_(cleaned) {}

    CheckReport run(ByteSource source) {
        NavInput input(source);
        SampleText text;
        input.text = &text;
        if (cleaned_ != nullptr) {
            startPart();
        }
        NavSample sample;
        for (;;) {
            takeCommonLines(input);
            const ReadOutcome outcome = readNavSample(input, sample);
            if (outcome == ReadOutcome::Complete) {
                takeCompleteSample(sample, text);
                continue;
            }
            if (outcome == ReadOutcome::Malformed) {
                if (!takeBadLine(input.fault, text) || !skipRestOfLine(input)) {
                    break;
                }
                continue;
            }
            if (input.fault.kind == ReadFault::Kind::ReadFailed) {
                report_.readError = input.fault.error;
                report_.readErrorLine = input.fault.line;
            } else if (text.count > 0 && text.lines[0] != cutLine_) {
                report_.partialEnd = text.lines[0];
            }
            break;
        }
        report_.time = reportOf(*timeLine_);
        if (report_.completes) {
            std::string line = spanLine(span_);
            line.pop_back();
            report_.spanLine = line;
        }
        return std::move(report_);
    }

private:
    // The kernel: the whole lines of the common form in the reader's
    // buffer, each one sample, through the line kernel that trelvo uses.
    void takeCommonLines(NavInput& input) {
        for (;;) {
            const std::string_view lines = unreadWholeLines(input);
            if (lines.empty()) {
                return;
            }
            const char* const first = lines.data();
            const char* const last = first + lines.size();
            TimeSpan ignored;
            const LinesAhead stop =
                beforeFirstRest(first, convertLinesAhead(lines, scratch_.get(), kScratchRecords, 0,
                                                         report_.completes ? span_ : ignored));
            if (report_.completes) {
                report_.records += stop.records;
            }
            const char* written = first;
            // The start of line i, found only when it is needed.
            const char* lineStart = first;
            std::size_t lineIndex = 0;
            const auto lineAt = [&](std::size_t i) {
                for (; lineIndex < i; ++lineIndex) {
                    lineStart = static_cast<const char*>(std::memchr(
                                    lineStart, '\n', static_cast<std::size_t>(last - lineStart))) +
                                1;
                }
                return lineStart;
            };
            for (std::size_t i = 0; i < stop.records; ++i) {
                const unsigned char* const record = scratch_.get() + i * kAttitudeRecordSize;
                const bool whole = loadBigEndian32(record + kMicrosecondsOffset) == 0;
                const std::int64_t time = microsecondsOfDay(record, whole ? lineAt(i) : nullptr);
                if (addToTimeLine(*timeLine_, time, input.line + i) && cleaned_ != nullptr) {
                    const char* const next = lineAt(i); // this line begins the next part
                    writeCleaned({written, static_cast<std::size_t>(next - written)});
                    written = next;
                    startPart();
                }
            }
            if (cleaned_ != nullptr) {
                writeCleaned({written, static_cast<std::size_t>(stop.stop - written)});
            }
            report_.samples += stop.records;
            consumeWholeLines(input, static_cast<std::size_t>(stop.stop - first), stop.records);
            if (stop.records < kScratchRecords) {
                return;
            }
        }
    }

    void takeCompleteSample(const NavSample& sample, const SampleText& text) {
        if (report_.completes) {
            TimeSpan& span = span_;
            if (sample.time != 0.0) {
                include(span, sample.time);
                ++report_.records;
            }
        }
        const bool startedMidLine = text.lines[0] == cutLine_;
        cutLine_ = text.restCut ? text.lines[6] : 0;
        const std::uint64_t firstLine = text.lines[0];
        const std::uint64_t lastLine = text.lines[6];
        if (text.restCut) {
            report_.cutRests.add(lastLine);
        }
        if (holdsControlByte(text.rest)) {
            notText(lastLine);
        }
        if (firstLine == lastLine) {
            if (!startedMidLine) {
                takeWholeLine(sample.time, text, lastLine);
            }
            return;
        }
        report_.multiLine.add(firstLine);
        std::uint64_t shortLine = 0;
        std::size_t onLast = 0;
        for (std::size_t i = 0; i < 7; ++i) {
            if (text.lines[i] == lastLine) {
                onLast = onLast == 0 ? i : onLast;
                continue;
            }
            if (text.lines[i] != shortLine && !(startedMidLine && text.lines[i] == firstLine)) {
                shortLine = text.lines[i];
                report_.shortLines.add(shortLine);
            }
        }
        if (text.restCut || text.cut) {
            return; // the last line is not whole here: its rest goes on beyond the reader's limit
        }
        // The sample's last line, whole again: its numbers and its rest, read
        // alone by the same reader.
        std::string line;
        appendNumbers(line, text, onLast, 7);
        line.pop_back();
        line += text.rest;
        line.push_back('\n');
        MemoryText memory{line};
        NavInput alone({readMemory, &memory}, 1024);
        SampleText aloneText;
        alone.text = &aloneText;
        NavSample aloneSample;
        switch (readNavSample(alone, aloneSample)) {
        case ReadOutcome::Complete:
            takeWholeLine(aloneSample.time, aloneText, lastLine);
            break;
        case ReadOutcome::Malformed:
            addMalformed(lastLine, alone.fault);
            break;
        case ReadOutcome::EndOfInput:
            report_.shortLines.add(lastLine);
            break;
        }
    }

    // A sample that is one whole line: into the time line and the cleaned text.
    void takeWholeLine(double time, const SampleText& text, std::uint64_t line) {
        ++report_.samples;
        if (std::any_of(text.rest.begin(), text.rest.end(), [](char c) { return !isWhite(c); })) {
            report_.longLines.add(line);
        }
        if (text.cut) {
            report_.uncopied.add(line);
            return;
        }
        bool crossed = false;
        if (time == 0.0) {
            report_.zeroTimes.add(line);
        } else {
            crossed = addToTimeLine(*timeLine_, microsecondsOfDay(time), line);
        }
        if (cleaned_ != nullptr) {
            if (crossed) {
                startPart();
            }
            std::string out;
            appendNumbers(out, text, 0, 7);
            writeCleaned(out);
        }
    }

    // A line that trelvo stops at. Returns false when checking stops: the
    // text is not text.
    bool takeBadLine(ReadFault& fault, const SampleText& text) {
        const std::uint64_t line = fault.line;
        if (report_.completes) {
            ConversionResult result;
            result.outcome = ConversionOutcome::Malformed;
            result.inputFault = fault;
            report_.completes = false;
            report_.stopLine = line;
            report_.stopReason = describeFailure(result, {}, {}).reason;
        }
        std::uint64_t shortLine = 0;
        bool numbersOnLine = false;
        for (std::size_t i = 0; i < text.count; ++i) {
            if (text.lines[i] == line) {
                numbersOnLine = true;
            } else if (text.lines[i] != shortLine && !(i == 0 && text.lines[0] == cutLine_)) {
                shortLine = text.lines[i];
                report_.shortLines.add(shortLine);
            }
        }
        cutLine_ = 0;
        if (holdsControlByte(fault.text)) {
            notText(line);
            return false;
        }
        if (!numbersOnLine && isComment(fault.text)) {
            report_.comments.add(line);
        } else if (report_.samples == 0 && report_.malformedCount == 0 && !numbersOnLine &&
                   looksLikeAWord(fault.text)) {
            report_.headers.add(line);
        } else {
            addMalformed(line, fault);
        }
        fault = ReadFault{}; // reading goes on: a later failed read must show
        return true;
    }

    void addMalformed(std::uint64_t line, const ReadFault& fault) {
        if (report_.malformed.size() < kListedLines) {
            ConversionResult result;
            result.outcome = ConversionOutcome::Malformed;
            result.inputFault = fault;
            report_.malformed.push_back({line, describeFailure(result, {}, {}).reason});
        }
        ++report_.malformedCount;
    }

    void notText(std::uint64_t line) {
        if (report_.notText == 0) {
            report_.notText = line;
        }
    }

    void startPart() {
        if (report_.writeError == 0) {
            report_.writeError = cleaned_->startPart(cleaned_->context, report_.parts);
        }
        ++report_.parts;
    }

    void writeCleaned(std::string_view bytes) {
        if (report_.writeError == 0 && !bytes.empty()) {
            report_.writeError = cleaned_->write(cleaned_->context, bytes);
        }
    }

    const CleanedSink* cleaned_;
    CheckReport report_;
    TimeSpan span_;
    std::unique_ptr<TimeLine> timeLine_ = std::make_unique<TimeLine>();
    // The line whose rest the reader cut at its limit (0: none): a sample
    // that begins on it begins with that line's excess, not with a line.
    std::uint64_t cutLine_ = 0;
    std::unique_ptr<unsigned char[]> scratch_ =
        std::make_unique_for_overwrite<unsigned char[]>(kScratchRecords * kAttitudeRecordSize);
};

} // namespace

CheckReport checkNavText(ByteSource source, const CleanedSink* cleaned) {
    return Checker(cleaned).run(source);
}

namespace {

// The first line that trelvo does not take whole as a sample of its own,
// or 0.
std::uint64_t firstBadLine(const CheckReport& r) {
    std::uint64_t first = 0;
    const auto take = [&first](std::uint64_t line) {
        if (line != 0 && (first == 0 || line < first)) {
            first = line;
        }
    };
    take(r.malformed.empty() ? 0 : r.malformed.front().line);
    for (const LineList* list : {&r.headers, &r.comments, &r.multiLine, &r.shortLines, &r.longLines,
                                 &r.cutRests, &r.zeroTimes, &r.uncopied}) {
        take(list->first());
    }
    take(r.partialEnd);
    take(r.notText);
    take(r.completes ? 0 : r.stopLine);
    return first;
}

std::string seconds(std::int64_t microseconds) {
    char text[40];
    const auto n = std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(microseconds) / 1e6);
    return {text, static_cast<std::size_t>(n)};
}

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

std::string records(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

std::string jsonLines(const LineList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.lines.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(list.lines[i]);
    }
    return out + "]";
}

std::string jsonNumberOrNull(std::uint64_t value) {
    return value == 0 ? "null" : std::to_string(value);
}

} // namespace

Verdict verdictOf(const CheckReport& r) {
    if (r.readError != 0 || r.writeError != 0) {
        return Verdict::Failed;
    }
    const TimeLineReport& t = r.time;
    const bool clean = r.completes && r.samples > 0 && r.malformedCount == 0 && firstBadLine(r) == 0 &&
                       t.gaps == 0 && t.backward.count == 0 && t.repeated.count == 0 && t.midnight.count == 0;
    return clean ? Verdict::Ok : Verdict::Findings;
}

std::string clockText(std::int64_t microseconds) {
    const bool negative = microseconds < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(microseconds)
                                             : static_cast<std::uint64_t>(microseconds);
    const std::uint64_t totalSeconds = magnitude / 1'000'000;
    char text[48];
    const auto n = std::snprintf(text, sizeof text, "%s%02llu:%02llu:%02llu.%06llu", negative ? "-" : "",
                                 static_cast<unsigned long long>(totalSeconds / 3600),
                                 static_cast<unsigned long long>(totalSeconds / 60 % 60),
                                 static_cast<unsigned long long>(totalSeconds % 60),
                                 static_cast<unsigned long long>(magnitude % 1'000'000));
    return {text, static_cast<std::size_t>(n)};
}

std::string reportText(const CheckReport& r, std::string_view name) {
    std::string out = escaped(name) + ": " + std::string(verdictWord(verdictOf(r))) + "\n";
    const auto line = [&out](std::string_view text) {
        out += "  ";
        out += text;
        out += '\n';
    };
    if (!r.failure.empty()) {
        line(!r.failedFile.empty()  ? escaped(r.failedFile) + ": " + r.failure
             : r.readErrorLine != 0 ? "line " + std::to_string(r.readErrorLine) + ": " + r.failure
                                    : r.failure);
        if (r.readError != 0 && r.readErrorLine == 0) {
            return out; // it could not be opened
        }
    }
    if (r.notText != 0) {
        line("not navigation text: a NUL or control byte at line " + std::to_string(r.notText) +
             " (a record file?); checked no further");
    }
    if (r.completes) {
        line("trelvo: writes " + records(r.records) + " and prints \"" + r.spanLine + "\"");
    } else {
        line("trelvo: stops at line " + std::to_string(r.stopLine) + ": " + r.stopReason + ", after " +
             records(r.records));
    }
    const TimeLineReport& t = r.time;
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
    if (r.malformedCount > r.malformed.size()) {
        line("malformed lines: " + std::to_string(r.malformedCount) + " in all");
    }
    struct Kind {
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
             Kind{r.uncopied, "samples with numbers too long to copy, left out"},
         }) {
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
    for (const std::uint64_t at : t.midnight.lines) {
        line("midnight crossing before line " + std::to_string(at) +
             ": trelvo writes one day on every record; convert the text from this line on with the next day "
             "(--clean writes the parts apart)");
    }
    if (t.midnight.count > t.midnight.lines.size()) {
        line("midnight crossings: " + std::to_string(t.midnight.count) + " in all");
    }
    if (r.samples == 0 && r.notText == 0 && r.readError == 0) {
        line("no sample");
    }
    for (std::size_t part = 0; part < r.cleanedFiles.size() && r.writeError == 0; ++part) {
        line("cleaned text: " + escaped(r.cleanedFiles[part]) +
             (part == 0 ? std::string(" (the day of the first sample)")
                        : " (that day + " + std::to_string(part) + ")"));
    }
    return out;
}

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
    out += ", first bad line " + (bad == 0 ? std::string("none") : std::to_string(bad));
    return out + "\n";
}

std::string jsonLine(const CheckReport& r, std::string_view name) {
    const TimeLineReport& t = r.time;
    const auto time = [&t](std::int64_t value) {
        return t.times == 0 ? std::string("null") : jsonString(clockText(value));
    };
    std::string out = "{\"file\":" + jsonString(name);
    out += ",\"verdict\":" + jsonString(verdictWord(verdictOf(r)));
    out += ",\"samples\":" + std::to_string(r.samples);
    out += ",\"records\":" + std::to_string(r.records);
    out += ",\"trelvo_completes\":" + std::string(r.completes ? "true" : "false");
    out += ",\"span_line\":" + (r.completes ? jsonString(r.spanLine) : std::string("null"));
    out += ",\"stop_line\":" + jsonNumberOrNull(r.completes ? 0 : r.stopLine);
    out += ",\"stop_reason\":" + (r.completes ? std::string("null") : jsonString(r.stopReason));
    out += ",\"first_time\":" + time(t.first);
    out += ",\"last_time\":" + time(t.last);
    out += ",\"median_interval_us\":" + std::to_string(t.medianInterval);
    out += ",\"gaps\":" + std::to_string(t.gaps);
    out += ",\"missing_us\":" + std::to_string(t.missing);
    out += ",\"longest_gap_us\":" + std::to_string(t.longestGap);
    out += ",\"backward_steps\":" + std::to_string(t.backward.count);
    out += ",\"repeated_times\":" + std::to_string(t.repeated.count);
    out += ",\"midnight_crossings\":" + std::to_string(t.midnight.count);
    out += ",\"midnight_lines\":" + jsonLines(t.midnight);
    out += ",\"malformed_lines\":" + std::to_string(r.malformedCount);
    out += ",\"header_lines\":" + std::to_string(r.headers.count);
    out += ",\"comment_lines\":" + std::to_string(r.comments.count);
    out += ",\"multi_line_samples\":" + std::to_string(r.multiLine.count);
    out += ",\"short_lines\":" + std::to_string(r.shortLines.count);
    out += ",\"long_lines\":" + std::to_string(r.longLines.count);
    out += ",\"cut_lines\":" + std::to_string(r.cutRests.count);
    out += ",\"zero_times\":" + std::to_string(r.zeroTimes.count);
    out += ",\"partial_end_line\":" + jsonNumberOrNull(r.partialEnd);
    out += ",\"not_text_line\":" + jsonNumberOrNull(r.notText);
    out += ",\"first_bad_line\":" + jsonNumberOrNull(firstBadLine(r));
    out += ",\"parts\":" + std::to_string(r.parts);
    out += ",\"error\":" + (r.failure.empty() ? std::string("null") : jsonString(r.failure));
    return out + "}\n";
}
