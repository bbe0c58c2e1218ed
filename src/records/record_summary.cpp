#include "records/record_summary.hpp"

#include "cli/messages.hpp"
#include "records/record_dump.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kSecond = kMicrosecondsPerSecond;

template <typename T> void keepFirst(Findings<T>& findings, const T& finding) {
    if (findings.listedCount < kTimeLineListed) {
        findings.listed[findings.listedCount++] = finding;
    }
    ++findings.count;
}

// The middle one of the last three steps forward; of two, the shorter.
std::int64_t recentInterval(const TimeMending& m) {
    std::array<std::int64_t, 3> steps = m.recentSteps;
    const std::size_t count = std::min(m.recentCount, steps.size());
    std::sort(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(count));
    return steps[(count - 1) / 2];
}

// Settles record, the one at index, knowing the time of the record after
// it when there is one.
void settle(TimeMending& m, const AttitudeRecord& record, std::uint64_t index, const std::int64_t* nextTime,
            SettledRecord& settled) {
    const std::int64_t read = recordLineTime(record, m.firstDay);
    const std::int64_t mended = read + kSecond;
    settled.index = index;
    settled.record = record;
    settled.mended = false;
    if (m.havePrevious && record.microseconds == 0 && record.seconds >= 0 && mended > m.previousTime &&
        (nextTime == nullptr || mended <= *nextTime)) {
        // Mended where one second more brings the step closer to the
        // recent interval: the step is more than half a second shorter.
        const std::int64_t step = read - m.previousTime;
        settled.mended = m.recentCount == 0 ? step < 0 || (step == 0 && nextTime != nullptr)
                                            : step < recentInterval(m) - kSecond / 2;
    }
    settled.time = settled.mended ? mended : read;
    settled.first = !m.havePrevious;
    settled.previousTime = m.previousTime;
    if (m.havePrevious && settled.time > m.previousTime) {
        m.recentSteps[m.recentCount % m.recentSteps.size()] = settled.time - m.previousTime;
        ++m.recentCount;
    }
    m.havePrevious = true;
    m.previousTime = settled.time;
}

// Settles the first record, knowing the times of the two after it when
// there are two.
void settleFirst(TimeMending& m, const std::int64_t* second, const std::int64_t* third,
                 SettledRecord& settled) {
    const AttitudeRecord& first = m.pending[0];
    const std::int64_t read = recordLineTime(first, m.firstDay);
    const std::int64_t mended = read + kSecond;
    const bool mend = first.microseconds == 0 && first.seconds >= 0 && second != nullptr &&
                      third != nullptr && mended <= *second && *third > *second &&
                      *third - *second < kSecond / 2 && *second - read > *third - *second + kSecond / 2;
    settle(m, first, 0, nullptr, settled);
    if (mend) {
        settled.mended = true;
        settled.time = mended;
        m.previousTime = mended;
    }
}

// Takes a settled record into the time line, and gives it, and the time of
// the record before it, as continued past midnight.
void takeSettled(RecordSummary& s, SettledRecord& settled) {
    if (settled.mended) {
        keepFirst(s.rounding, RoundingStep{settled.index, settled.time - kSecond});
    }
    settled.previousTime = s.line.lastTime;
    settled.time = addTime(s.line, settled.index, settled.time);
}

// Text written into a string.
struct Text {
    std::string out;

    Text& operator<<(std::string_view text) {
        out += text;
        return *this;
    }
    Text& operator<<(char c) {
        out += c;
        return *this;
    }
    Text& operator<<(std::uint64_t value) {
        out += std::to_string(value);
        return *this;
    }
    Text& operator<<(std::int32_t value) {
        out += std::to_string(value);
        return *this;
    }
};

// A time of day, as the dump shows it.
std::string timeText(std::int64_t time) {
    return dumpTimeOfDay(time);
}

// A length in seconds with its six decimals, exact: "-0.500000".
std::string secondsText(std::int64_t length) {
    const std::uint64_t magnitude =
        length < 0 ? 0 - static_cast<std::uint64_t>(length) : static_cast<std::uint64_t>(length);
    const std::string fraction = std::to_string(magnitude % kSecond);
    std::string text = length < 0 ? "-" : "";
    text += std::to_string(magnitude / kSecond);
    text += '.';
    text.append(6 - fraction.size(), '0');
    text += fraction;
    return text;
}

// The shortest text that reads back to the same double.
std::string realText(double value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// A rate in Hz, to six significant digits: "5", "49.9975".
std::string rateText(double rate) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, rate, std::chars_format::general, 6).ptr};
}

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

} // namespace

std::int64_t recordLineTime(const AttitudeRecord& record, std::int32_t firstDay) {
    const std::int64_t days =
        std::clamp(std::int64_t{record.day} - std::int64_t{firstDay}, -kFarthestDay, kFarthestDay);
    return days * kMicrosecondsPerDay + std::int64_t{record.seconds} * kSecond + record.microseconds;
}

void mendNext(TimeMending& m, const AttitudeRecord& record, SettledRecords& settled) {
    settled.count = 0;
    const std::uint64_t index = m.taken++;
    if (index == 0) {
        m.firstDay = record.day;
        m.pending[0] = record;
        return;
    }
    if (index == 1) {
        m.pending[1] = record;
        return;
    }
    const std::int64_t next = recordLineTime(record, m.firstDay);
    if (index == 2) {
        const std::int64_t second = recordLineTime(m.pending[1], m.firstDay);
        settleFirst(m, &second, &next, settled.records[settled.count++]);
        settle(m, m.pending[1], 1, &next, settled.records[settled.count++]);
    } else {
        settle(m, m.pending[0], index - 1, &next, settled.records[settled.count++]);
    }
    m.pending[0] = record;
}

void mendLast(TimeMending& m, SettledRecords& settled) {
    settled.count = 0;
    if (m.taken == 0) {
        return;
    }
    if (m.taken <= 2) {
        const std::int64_t second = recordLineTime(m.pending[1], m.firstDay);
        settleFirst(m, m.taken == 2 ? &second : nullptr, nullptr, settled.records[settled.count++]);
        if (m.taken == 2) {
            settle(m, m.pending[1], 1, nullptr, settled.records[settled.count++]);
        }
    } else {
        settle(m, m.pending[0], m.taken - 1, nullptr, settled.records[settled.count++]);
    }
    m.taken = 0;
}

void settleTimes(RecordTimes& times, const AttitudeRecord* record, SettledRecords& settled) {
    if (record != nullptr) {
        mendNext(times.mending, *record, settled);
    } else {
        mendLast(times.mending, settled);
    }
    for (std::size_t i = 0; i < settled.count; ++i) {
        bool crossed = false;
        settled.records[i].time = continuePastMidnight(times.midnight, settled.records[i].time, crossed);
    }
}

LineSeconds lineSeconds(const TimeMending& m, std::int64_t time) {
    const std::int64_t whole = time / kSecond - (time % kSecond < 0 ? 1 : 0);
    return {std::int64_t{m.firstDay} * 86400 + whole, time - whole * kSecond};
}

void addToSummary(RecordSummary& s, const AttitudeRecord& record, SettledRecords& settled) {
    assert(!s.closed);
    ++s.records;
    if (std::find(s.days.begin(), s.days.begin() + static_cast<std::ptrdiff_t>(s.dayCount), record.day) ==
        s.days.begin() + static_cast<std::ptrdiff_t>(s.dayCount)) {
        if (s.dayCount < s.days.size()) {
            s.days[s.dayCount++] = record.day;
        } else {
            s.moreDays = true;
        }
    }
    for (SlotRange& range : s.slots) {
        const double value = record.slots[range.slot - 1];
        if (std::isnan(value)) {
            ++range.notANumber;
        } else if (std::isinf(value)) {
            ++range.infinite;
        } else if (range.finite++ == 0) {
            range.min = value;
            range.max = value;
        } else {
            range.min = std::min(range.min, value);
            range.max = std::max(range.max, value);
        }
    }
    mendNext(s.mending, record, settled);
    for (std::size_t i = 0; i < settled.count; ++i) {
        takeSettled(s, settled.records[i]);
    }
}

void addToSummary(RecordSummary& s, const AttitudeRecord& record) {
    SettledRecords settled;
    addToSummary(s, record, settled);
}

void closeSummary(RecordSummary& s, std::uint64_t reservedRecords, std::uint64_t partialBytes,
                  SettledRecords& settled) {
    assert(!s.closed);
    mendLast(s.mending, settled);
    for (std::size_t i = 0; i < settled.count; ++i) {
        takeSettled(s, settled.records[i]);
    }
    s.reservedRecords = reservedRecords;
    s.partialBytes = partialBytes;
    s.closed = true;
}

void closeSummary(RecordSummary& s, std::uint64_t reservedRecords, std::uint64_t partialBytes) {
    SettledRecords settled;
    closeSummary(s, reservedRecords, partialBytes, settled);
}

Verdict summaryVerdict(const RecordSummary& s) {
    assert(s.closed);
    if (s.partialBytes != 0 || s.reservedRecords != 0) {
        return Verdict::Failed;
    }
    const bool findings =
        s.records == 0 || gapCount(s.line) != 0 || s.line.backward.count != 0 || s.line.repeated.count != 0;
    return findings ? Verdict::Findings : Verdict::Ok;
}

std::string summaryBrief(const RecordSummary& s, std::string_view name) {
    Text t;
    t << escaped(name) << ": " << verdictWord(summaryVerdict(s)) << ", "
      << plural(s.records, "record", "records");
    if (s.records != 0) {
        t << ", " << timeText(s.line.firstTime) << " to " << timeText(s.line.lastTime);
    }
    if (medianInterval(s.line) != 0) {
        t << ", " << rateText(samplingRate(s.line)) << " Hz";
    }
    const std::uint64_t gaps = gapCount(s.line);
    t << ", " << plural(gaps, "gap", "gaps");
    if (gaps != 0) {
        t << " missing " << secondsText(missingTime(s.line)) << " s";
    }
    t << ", " << plural(s.line.backward.count, "backward step", "backward steps") << ", "
      << plural(s.line.repeated.count, "repeated time", "repeated times") << ", "
      << plural(s.line.midnight.count, "midnight crossing", "midnight crossings");
    if (s.partialBytes != 0) {
        t << ", partial record of " << plural(s.partialBytes, "byte", "bytes");
    }
    if (s.reservedRecords != 0) {
        t << ", reserved slots not zero in " << plural(s.reservedRecords, "record", "records");
    }
    t << '\n';
    return t.out;
}

std::string summaryText(const RecordSummary& s, std::string_view name) {
    assert(s.closed);
    Text t;
    constexpr std::string_view kIndent = "                    ";
    const auto label = [&t](std::string_view word) {
        t << "  " << word << std::string(18 - word.size(), ' ');
    };
    const auto step = [&t, kIndent](const TimeStep& shown) {
        t << kIndent << "record " << shown.record << ": " << timeText(shown.from) << " to "
          << timeText(shown.to) << ", " << secondsText(shown.length()) << " s\n";
    };

    t << escaped(name) << '\n';
    label("records");
    t << s.records;
    if (s.dayCount != 0) {
        t << (s.dayCount == 1 ? ", day " : ", days ");
        for (std::size_t i = 0; i < s.dayCount; ++i) {
            t << (i == 0 ? "" : ", ") << s.days[i];
        }
        t << (s.moreDays ? " and more" : "");
    }
    t << '\n';
    if (s.records != 0) {
        label("time");
        t << timeText(s.line.firstTime) << " to " << timeText(s.line.lastTime) << '\n';
    }
    const std::int64_t median = medianInterval(s.line);
    if (median != 0) {
        const std::string_view about = s.line.intervals.exact() ? "" : "about ";
        label("interval");
        t << about << secondsText(median) << " s (median), " << about << rateText(samplingRate(s.line))
          << " Hz\n";
        label("gaps");
        const std::uint64_t gaps = gapCount(s.line);
        const std::vector<TimeStep> longest = longestGaps(s.line);
        t << (gaps == 0 ? "none" : std::to_string(gaps)) << " longer than " << about
          << secondsText(gapThreshold(s.line)) << " s";
        if (gaps != 0) {
            t << ", missing " << about << secondsText(missingTime(s.line)) << " s";
        }
        t << (gaps == 0 ? "\n" : gaps > longest.size() ? ", the longest:\n" : ":\n");
        for (const TimeStep& gap : longest) {
            step(gap);
        }
    }
    // Findings: none, or their count with its words, what says that more
    // were found than listed, and each listed one.
    const auto findings = [&t](const auto& found, std::string_view counted, std::string_view more,
                               const auto& show) {
        if (found.count == 0) {
            t << "none\n";
            return;
        }
        t << found.count << counted << (found.count > found.listedCount ? more : ":\n");
        for (std::size_t i = 0; i < found.listedCount; ++i) {
            show(found.listed[i]);
        }
    };
    label("backward steps");
    findings(s.line.backward, "", ", the first:\n", step);
    label("midnight");
    findings(s.line.midnight, " crossed, the times after it continued past 24:00", "; the first:\n", step);
    label("repeated times");
    findings(s.line.repeated, "", ", the first:\n", [&t, kIndent](const TimeStep& repeated) {
        t << kIndent << "record " << repeated.record << ": " << timeText(repeated.to) << '\n';
    });
    label("rounding steps");
    findings(s.rounding, ", records read one second early, mended", "; the first:\n",
             [&t, kIndent](const RoundingStep& r) {
                 t << kIndent << "record " << r.record << ": " << timeText(r.time) << " for "
                   << timeText(r.time + kSecond) << '\n';
             });
    for (const SlotRange& range : s.slots) {
        label("slot" + std::to_string(range.slot));
        if (range.finite != 0) {
            t << realText(range.min) << " to " << realText(range.max);
        } else {
            t << "no number";
        }
        if (range.notANumber != 0) {
            t << ", " << plural(range.notANumber, "NaN", "NaN");
        }
        if (range.infinite != 0) {
            t << ", " << plural(range.infinite, "infinity", "infinities");
        }
        t << '\n';
    }
    if (s.reservedRecords != 0) {
        label("reserved slots");
        t << "not zero in " << s.reservedRecords << " of " << plural(s.records, "record", "records") << '\n';
    }
    if (s.partialBytes != 0) {
        label("partial record");
        t << plural(s.partialBytes, "byte", "bytes") << " at the end\n";
    }
    return t.out;
}

std::string summaryJson(const RecordSummary& s, std::string_view name) {
    assert(s.closed);
    Text t;
    const auto time = [&t](std::string_view key, std::int64_t value) {
        t << ",\"" << key << "\":\"" << timeText(value) << '"';
    };
    const auto steps = [&t](std::string_view key, const TimeStep* first, std::size_t count) {
        t << ",\"" << key << "\":[";
        for (std::size_t i = 0; i < count; ++i) {
            const TimeStep& step = first[i];
            t << (i == 0 ? "" : ",") << "{\"record\":" << step.record << ",\"from\":\"" << timeText(step.from)
              << "\",\"to\":\"" << timeText(step.to) << "\",\"length\":" << secondsText(step.length()) << '}';
        }
        t << ']';
    };
    t << "{\"file\":" << dumpFileField(DumpFormat::Json, name) << ",\"verdict\":\""
      << verdictWord(summaryVerdict(s)) << "\",\"records\":" << s.records << ",\"days\":[";
    for (std::size_t i = 0; i < s.dayCount; ++i) {
        t << (i == 0 ? "" : ",") << s.days[i];
    }
    t << "],\"more_days\":" << (s.moreDays ? "true" : "false");
    // Every key is always there: null where the file has nothing to say.
    if (s.records != 0) {
        time("first_time", s.line.firstTime);
        time("last_time", s.line.lastTime);
    } else {
        t << ",\"first_time\":null,\"last_time\":null";
    }
    const std::int64_t median = medianInterval(s.line);
    if (median != 0) {
        t << ",\"interval\":" << secondsText(median) << ",\"rate\":" << rateText(samplingRate(s.line))
          << ",\"interval_exact\":" << (s.line.intervals.exact() ? "true" : "false")
          << ",\"gap_threshold\":" << secondsText(gapThreshold(s.line));
    } else {
        t << ",\"interval\":null,\"rate\":null,\"interval_exact\":true,\"gap_threshold\":null";
    }
    t << ",\"gap_count\":" << gapCount(s.line) << ",\"gap_time\":" << secondsText(missingTime(s.line));
    const std::vector<TimeStep> gaps = longestGaps(s.line);
    steps("gaps", gaps.data(), gaps.size());
    t << ",\"backward_steps\":" << s.line.backward.count;
    steps("backward", s.line.backward.listed.data(), s.line.backward.listedCount);
    t << ",\"midnight_crossings\":" << s.line.midnight.count;
    steps("midnight", s.line.midnight.listed.data(), s.line.midnight.listedCount);
    t << ",\"repeated_times\":" << s.line.repeated.count;
    steps("repeated", s.line.repeated.listed.data(), s.line.repeated.listedCount);
    t << ",\"rounding_steps\":" << s.rounding.count << ",\"rounding\":[";
    for (std::size_t i = 0; i < s.rounding.listedCount; ++i) {
        const RoundingStep& r = s.rounding.listed[i];
        t << (i == 0 ? "" : ",") << "{\"record\":" << r.record << ",\"read\":\"" << timeText(r.time)
          << "\",\"mended\":\"" << timeText(r.time + kSecond) << "\"}";
    }
    t << "],\"slots\":{";
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const SlotRange& range = s.slots[i];
        t << (i == 0 ? "" : ",") << "\"slot" << std::uint64_t{range.slot} << "\":{";
        if (range.finite != 0) {
            t << "\"min\":" << realText(range.min) << ",\"max\":" << realText(range.max) << ',';
        } else {
            t << "\"min\":null,\"max\":null,";
        }
        t << "\"nan\":" << range.notANumber << ",\"infinite\":" << range.infinite << '}';
    }
    t << "},\"reserved_slot_records\":" << s.reservedRecords << ",\"partial_record_bytes\":" << s.partialBytes
      << "}\n";
    return t.out;
}
