#include "check/nav_check.hpp"

#include "cli/conversion_words.hpp"
#include "cli/messages.hpp"
#include "core/accepted_sample.hpp"
#include "core/attitude_record.hpp"
#include "core/byte_order.hpp"
#include "core/conversion_loop.hpp"
#include "core/nav_reader.hpp"
#include "core/number/streaming_number.hpp"
#include "core/time_span.hpp"
#include "core/white_space.hpp"
#include "time_line/time_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Apart, so that add stays small enough to be inlined where it is called
// for each line.
[[gnu::noinline]] void LineList::list(std::uint64_t line) {
    lines.push_back(line);
}

namespace {

// Records the loop's output holds for the checker: the records of one
// kernel batch, read and thrown away.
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

// The time of a kernel's line read again from its first number, as the
// kernel read it: apart, as few lines need it.
[[gnu::noinline]] std::int64_t microsecondsOfLine(const char* line) {
    while (isBlank(*line)) {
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

// The same from a kernel's record and its line. A record whose seconds fit
// their field and whose microseconds are not zero holds the product's whole
// microseconds in its two fields; otherwise the seconds may be one short
// (the product rounded up to a whole second) or saturated, and the time is
// read again from the line.
[[gnu::always_inline]] inline std::int64_t microsecondsOfDay(const unsigned char* record, const char* line) {
    const auto seconds = static_cast<std::int32_t>(loadBigEndian32(record + kSecondsOffset));
    const auto microseconds = static_cast<std::int32_t>(loadBigEndian32(record + kMicrosecondsOffset));
    if (microseconds != 0 && seconds != std::numeric_limits<std::int32_t>::min()) {
        return std::int64_t{seconds} * 1'000'000 + microseconds;
    }
    return microsecondsOfLine(line);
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
    for (std::size_t i = 0; i < findings.listedCount && i < kListedFindings; ++i) {
        list.lines.push_back(findings.listed[i].index);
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
    report.missing = missingTime(timeLine);
    if (const std::vector<TimeStep> gaps = longestGaps(timeLine); !gaps.empty()) {
        report.longestGap = gaps.front().length();
        report.longestGapLine = gaps.front().index;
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

bool holdsWord(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !isWhite(c); });
}

bool isComment(std::string_view token) {
    return !token.empty() &&
           (token[0] == '#' || token[0] == '%' || token[0] == ';' || token.starts_with("//"));
}

// What a kernel line's rest holds: a word (a byte that is not white space)
// and a control byte.
struct RestKinds {
    bool word = false;
    bool control = false;
};

#if defined(__SSE2__)
// Of the sixteen bytes at p, those that are white space and those that are
// control bytes, as the functions above tell them, a bit each.
[[gnu::always_inline]] inline void whiteAndControl(const char* p, unsigned& white, unsigned& control) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i isWhite = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                         _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('\t' - 1)),
                                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8('\r' + 1))));
    // Signed, bytes from 0x80 on are below zero: no control bytes.
    const __m128i low =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    const __m128i isControl =
        _mm_or_si128(_mm_andnot_si128(isWhite, low), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
    white = static_cast<unsigned>(_mm_movemask_epi8(isWhite));
    control = static_cast<unsigned>(_mm_movemask_epi8(isControl));
}
#endif

// The kinds of the rest [rest, end) of a kernel line, from the line feed
// back sixteen bytes at a time where the processor has the instructions for
// it: every load lies within the kernel's lines, which start at first.
[[gnu::noinline]] RestKinds restKindsInGeneral(const char* first, const char* rest, const char* end) {
    unsigned words = 0;
    unsigned controls = 0;
#if defined(__SSE2__)
    for (; end - first >= 16; end -= 16) {
        unsigned white = 0;
        unsigned control = 0;
        whiteAndControl(end - 16, white, control);
        // The bytes of the rest among the sixteen: the last ones, up to all.
        const std::ptrdiff_t length = end - rest;
        const unsigned inRest = 0xFFFF0000u >> std::min<std::ptrdiff_t>(length, 16);
        words |= (white ^ 0xFFFFu) & inRest;
        controls |= control & inRest;
        if (length <= 16) {
            return {words != 0, controls != 0};
        }
    }
#else
    (void)first;
#endif
    const std::string_view left(rest, static_cast<std::size_t>(end - rest));
    return {words != 0 || holdsWord(left), controls != 0 || holdsControlByte(left)};
}

// The same, with the usual rest taken here, inline: one load holds it (an
// eighth column), and a line of seven numbers with a rest costs so only a
// few instructions more than one without. Inlined where each kernel line is
// looked at, as whiteAndControl and microsecondsOfDay: called apart, the
// three cost an eighth-column line 20 instructions more.
[[gnu::always_inline]] inline RestKinds restKinds(const char* first, const char* rest, const char* end) {
#if defined(__SSE2__)
    if (end - rest <= 16 && end - first >= 16) {
        unsigned white = 0;
        unsigned control = 0;
        whiteAndControl(end - 16, white, control);
        const unsigned inRest = 0xFFFF0000u >> (end - rest);
        return {((white ^ 0xFFFFu) & inRest) != 0, (control & inRest) != 0};
    }
#endif
    return restKindsInGeneral(first, rest, end);
}

// A header names the columns: its first word begins with a letter or a
// quote.
bool looksLikeAWord(std::string_view token) {
    const char c = token.empty() ? ' ' : token[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '"' || c == '\'';
}

// A kernel's line as the checker needs it: where it ends, and where its
// seventh number's text ends; what lies between is its rest. The kernel
// tells both (LineEnds).
struct KernelLine {
    const char* end;        // the line feed
    const char* numbersEnd; // just after the seventh number's text
};

// Whether a kernel's line is written as the cleaned text writes it: no
// blank first, one space between each two numbers, nothing after them.
bool inCleanedForm(const char* line, const KernelLine& shape) {
    if (shape.numbersEnd != shape.end || isBlank(*line)) {
        return false;
    }
    for (const char* p = line; p != shape.end; ++p) {
        if (*p == '\t' || (*p == ' ' && p[1] == ' ')) {
            return false;
        }
    }
    return true;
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

int discardRecords(void*, const unsigned char*, std::size_t) {
    return 0;
}

// The checker: the observer of the conversion loop (conversion_loop.hpp).
// The loop reads the text as trelvo does, and goes on after each malformed
// line; the checker looks at each line it reads, and takes trelvo's account
// (records, span, where and why it stops) from the loop's own result.
class Checker {
public:
    Checker(const CleanedSink* cleaned, const RecordSink* records) : cleaned_(cleaned), records_(records) {}

    CheckReport run(ByteSource source, std::size_t inputCapacity, const LineKernel* kernel) {
        NavInput input(source, inputCapacity);
        input.text = &text_;
        if (cleaned_ != nullptr) {
            startPart();
        }
        OutputBuffer records({discardRecords, nullptr}, kScratchRecords * kAttitudeRecordSize);
        TimeSpan span;
        const ConversionResult result = convertObserved(input, records, 0, span, kernel, *this);
        report_.records = result.records;
        if (result.outcome == ConversionOutcome::Malformed) {
            report_.completes = false;
            report_.stopLine = result.inputFault.line;
            report_.stopReason = faultReason(result.inputFault);
        } else {
            std::string line = spanLine(span);
            line.pop_back();
            report_.spanLine = line;
        }
        report_.time = reportOf(*timeLine_);
        return std::move(report_);
    }

    // The loop's observer.

    // Whole lines of the common form, each one sample and one record.
    void lines(const char* first, const char*, const unsigned char* records, std::size_t count,
               std::uint64_t line, const LineEnds* ends) {
        report_.samples += count;
        // The usual check writes nothing: its loop then looks at no sink.
        if (cleaned_ == nullptr && records_ == nullptr) {
            takeKernelLines<false>(first, records, count, line, ends);
        } else {
            takeKernelLines<true>(first, records, count, line, ends);
        }
    }

    void sample(const NavSample& sample, const SampleText* text, bool) { takeCompleteSample(sample, *text); }

    bool malformed(const ReadFault& fault, const SampleText* text) { return takeBadLine(fault, *text); }

    void skipped(std::string_view bytes) {
        if (holdsControlByte(bytes)) {
            notText(badLine_, false);
        }
    }

    void ended(const NavInput& input, bool withinSample) {
        if (input.fault.kind == ReadFault::Kind::ReadFailed) {
            report_.readError = input.fault.error;
            report_.readErrorLine = input.fault.line;
            return;
        }
        if (!withinSample) {
            return;
        }
        // The first line of the sample that the end cuts short, past a cut
        // line's leftover.
        for (std::size_t i = 0; i < text_.count; ++i) {
            if (text_.lines[i] != cutLine_) {
                report_.partialEnd = text_.lines[i];
                return;
            }
        }
    }

private:
    // The kernel's lines (lines() says what they are), and where writes,
    // their cleaned text and their records, as the sinks take them.
    template <bool writes>
    void takeKernelLines(const char* first, const unsigned char* records, std::size_t count,
                         std::uint64_t line, const LineEnds* ends) {
        const char* written = first; // the cleaned text is written up to here
        const char* at = first;
        std::size_t recordsFrom = 0; // the records are written up to here
        for (std::size_t i = 0; i < count; ++i, ++line) {
            const KernelLine shape{first + ends[i].feed, first + ends[i].numbers};
            if (shape.numbersEnd != shape.end) {
                const RestKinds rest = restKinds(first, shape.numbersEnd, shape.end);
                if (rest.word) {
                    report_.longLines.add(line);
                }
                if (rest.control) {
                    notText(line, false);
                }
            }
            const std::int64_t time = microsecondsOfDay(records + i * kAttitudeRecordSize, at);
            const bool crossed = addToTimeLine(*timeLine_, time, line);
            if constexpr (writes) {
                if (crossed && records_ != nullptr) {
                    writeRecords(records + recordsFrom * kAttitudeRecordSize, i - recordsFrom, 1);
                    recordsFrom = i;
                }
                if (cleaned_ != nullptr) {
                    // Lines that are their own cleaned text go out together.
                    if (crossed || !inCleanedForm(at, shape)) {
                        writeCleaned({written, static_cast<std::size_t>(at - written)});
                        written = shape.end + 1;
                        if (crossed) {
                            startPart();
                        }
                        writeNumbers(at, shape.numbersEnd);
                    }
                }
            }
            at = shape.end + 1;
        }
        if constexpr (writes) {
            if (cleaned_ != nullptr) {
                writeCleaned({written, static_cast<std::size_t>(at - written)});
            }
            if (records_ != nullptr) {
                writeRecords(records + recordsFrom * kAttitudeRecordSize, count - recordsFrom, 0);
            }
        }
    }

    // A kernel line's numbers as the cleaned text writes every sample: each
    // number's text, one space between, a line feed after the seventh.
    void writeNumbers(const char* p, const char* numbersEnd) {
        std::string out;
        for (int word = 0; word < 7; ++word) {
            while (isBlank(*p)) {
                ++p;
            }
            const char* const start = p;
            while (p != numbersEnd && !isWhite(*p)) {
                ++p;
            }
            out.append(start, p);
            out.push_back(word == 6 ? '\n' : ' ');
        }
        writeCleaned(out);
    }

    void takeCompleteSample(const NavSample& sample, const SampleText& text) {
        const bool startedMidLine = text.lines[0] == cutLine_;
        cutLine_ = text.restCut ? text.lines[6] : 0;
        const std::uint64_t firstLine = text.lines[0];
        const std::uint64_t lastLine = text.lines[6];
        if (text.restCut) {
            report_.cutRests.add(lastLine);
        }
        if (holdsControlByte(text.rest)) {
            notText(lastLine, false);
        }
        if (firstLine == lastLine) {
            if (!startedMidLine) {
                takeWholeLine(sample, text, lastLine);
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
        if (text.cut) {
            return; // the numbers' texts are not whole here
        }
        // The sample's last line, whole again: its numbers and its rest, read
        // alone by the same reader. Where the reader cut that rest, the line
        // is known up to the cut: it is a sample of its own when its seventh
        // number ends before then.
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
            if (!text.restCut || !aloneText.rest.empty()) {
                takeWholeLine(aloneSample, aloneText, lastLine);
            }
            break;
        case ReadOutcome::Malformed:
            addMalformed(lastLine, alone.fault);
            break;
        case ReadOutcome::EndOfInput:
            if (!text.restCut) {
                report_.shortLines.add(lastLine);
            }
            break;
        }
    }

    // A sample that is one whole line: into the time line and the cleaned text.
    void takeWholeLine(const NavSample& sample, const SampleText& text, std::uint64_t line) {
        const double time = sample.time;
        ++report_.samples;
        if (holdsWord(text.rest)) {
            report_.longLines.add(line);
        }
        if (text.cut) {
            report_.uncopied.add(line);
            return;
        }
        bool crossed = false;
        const MidnightContinuation& continuation = timeLine_->midnightContinuation;
        if (time == 0.0 && continuation.started &&
            crossesMidnight(continuation.continued - continuation.last)) {
            // 00:00:00 after the day's last hour: the new day's first sample.
            report_.midnightSamples.add(line);
            crossed = addToTimeLine(*timeLine_, 0, line);
            if (records_ != nullptr) {
                unsigned char record[kAttitudeRecordSize];
                writeAttitudeRecord(record, 0, sample);
                writeRecords(record, 1, 0);
            }
        } else if (time == 0.0) {
            report_.zeroTimes.add(line);
        } else {
            crossed = addToTimeLine(*timeLine_, microsecondsOfDay(time), line);
            if (records_ != nullptr) {
                unsigned char record[kAttitudeRecordSize];
                writeAttitudeRecord(record, 0, sample);
                writeRecords(record, 1, 0);
            }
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

    // A line that trelvo stops at (the loop's result tells where it stops
    // first). Returns false when checking stops: the text is not text.
    bool takeBadLine(const ReadFault& fault, const SampleText& text) {
        const std::uint64_t line = fault.line;
        badLine_ = line;
        std::uint64_t shortLine = 0;
        bool numbersOnLine = false;
        for (std::size_t i = 0; i < text.count; ++i) {
            if (text.lines[i] == line) {
                numbersOnLine = true;
            } else if (text.lines[i] != shortLine && text.lines[i] != cutLine_) {
                shortLine = text.lines[i];
                report_.shortLines.add(shortLine);
            }
        }
        cutLine_ = 0;
        if (holdsControlByte(fault.text)) {
            notText(line, true);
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
        return true;
    }

    void addMalformed(std::uint64_t line, const ReadFault& fault) {
        if (report_.malformed.size() < kListedFindings) {
            report_.malformed.push_back({line, faultReason(fault)});
        }
        ++report_.malformedCount;
    }

    // A control byte: the first line that has one, and whether checking
    // stopped there.
    void notText(std::uint64_t line, bool stops) {
        if (report_.notText == 0) {
            report_.notText = line;
            report_.notTextStops = stops;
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

    // The records of a kernel batch or a sample, of the part that the
    // crossings so far begin, less those that cross before them.
    void writeRecords(const unsigned char* records, std::size_t count, std::uint64_t crossingsAfter) {
        if (report_.writeError == 0 && count != 0) {
            const std::size_t part = timeLine_->midnight.count - crossingsAfter;
            report_.writeError = records_->write(records_->context, part, records, count);
        }
    }

    const CleanedSink* cleaned_;
    const RecordSink* records_;
    CheckReport report_;
    SampleText text_;
    std::unique_ptr<TimeLine> timeLine_ = std::make_unique<TimeLine>();
    // The line whose rest the reader cut at its limit (0: none): a sample
    // that begins on it begins with that line's excess, not with a line.
    std::uint64_t cutLine_ = 0;
    std::uint64_t badLine_ = 0; // the malformed line whose rest the loop throws away
};

} // namespace

CheckReport checkNavText(ByteSource source, const CleanedSink* cleaned, const RecordSink* records,
                         std::size_t inputCapacity) {
    return Checker(cleaned, records).run(source, inputCapacity, chosenLineKernel());
}

CheckReport checkNavTextWithKernel(ByteSource source, const LineKernel* kernel, const CleanedSink* cleaned,
                                   const RecordSink* records, std::size_t inputCapacity) {
    return Checker(cleaned, records).run(source, inputCapacity, kernel);
}
