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
    if (findings.listedCount < kListedFindings) {
        findings.listed[findings.listedCount++] = finding;
    }
    ++findings.count;
}

// A step between two times as the time line measures it: across midnight,
// from the time before to the next day's.
std::int64_t lineStep(std::int64_t from, std::int64_t to) {
    const std::int64_t step = to - from;
    return crossesMidnight(step) ? step + kMicrosecondsPerDay : step;
}

// The time a text of exactly this many whole seconds gives a record (the
// double nearest it), as (seconds, microseconds) in microseconds.
std::int64_t wholeSecondsRead(std::int64_t seconds) {
    const double hours = static_cast<double>(seconds) / 3600.0;
    return std::int64_t{recordSeconds(hours)} * kSecond + recordMicroseconds(hours);
}

PendingRecord pendingOf(const AttitudeRecord& record, std::int32_t firstDay) {
    PendingRecord pending;
    pending.record = record;
    pending.read = recordLineTime(record, firstDay);
    if (record.microseconds == 0 && mayReadOneSecondEarly(record.seconds)) {
        const std::int64_t s = record.seconds;
        pending.twoCandidates = true;
        // A time of 0 is dropped by trelvo: no text of 00:00:00 has a record.
        pending.readLikely = s > 0 && wholeSecondsRead(s) == s * kSecond;
        pending.laterLikely = wholeSecondsRead(s + 1) == s * kSecond;
    }
    return pending;
}

const PendingRecord& pendingAt(const TimeMending& m, std::size_t i) {
    return m.pending[(m.pendingStart + i) % m.pending.size()];
}

// The window's interval: the middle one of the last steps settled and of
// the steps as read in the window, each of these taken over two, three and
// four steps and divided by them (of two middle ones their mean); only those
// forward, as the time line's intervals. Over several steps a record read a
// second early in between moves nothing, and one read early at either end
// moves the quotient by less than a second: records that read early every
// other one, as whole seconds at 1 Hz may, give their interval exactly, and
// records that read early two at a time (as whole seconds at 0.1 Hz may)
// give it exactly over four steps, where over two the quotients would be
// half a second off either way, as many of each, and the middle one would
// leave the first record's two candidates equally likely.
std::int64_t windowInterval(const TimeMending& m) {
    constexpr std::size_t kLongestSpan = 4;
    std::array<std::int64_t, (kLongestSpan - 1) * kMendingWindow + 3> steps{};
    std::size_t count = 0;
    const auto take = [&steps, &count](std::int64_t step) {
        if (step > 0) {
            steps[count++] = step;
        }
    };
    for (std::size_t i = 0; i < std::min(m.recentCount, m.recentSteps.size()); ++i) {
        take(m.recentSteps[i]);
    }
    const auto step = [&m](std::size_t i) {
        return lineStep(pendingAt(m, i - 1).read, pendingAt(m, i).read);
    };
    for (std::size_t span = 2; span <= kLongestSpan; ++span) {
        for (std::size_t i = span; i < m.pendingCount; ++i) {
            std::int64_t total = 0;
            for (std::size_t j = i + 1 - span; j <= i; ++j) {
                total += step(j);
            }
            take(total / static_cast<std::int64_t>(span));
        }
    }
    if (m.pendingCount == 2 && count == 0) {
        take(step(1));
    }
    if (count == 0) {
        return 0;
    }
    std::sort(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(count));
    return (steps[(count - 1) / 2] + steps[count / 2]) / 2;
}

// A step forward shorter than a text's hours with nine decimals can tell
// apart (3.6 us) is no sampling step: it comes of a record (s, 0 us) taken
// at s right after one that read just below s, and that record was written
// a second later. Taken so, it costs more than any one step, a repeated
// time's too: a time written twice whose fields read a second early is then
// taken twice at the later second, not once at each.
constexpr std::int64_t kNearlySame = 4;
constexpr std::int64_t kNearlySameCost = 2 * kSecond;

// What taking the first pending record as read (0) or one second later
// (1) costs at least, with the candidates of the records after it chosen
// best: each step's distance from the window's interval, at most a second,
// weighed before the unlikely candidates.
std::array<std::int64_t, 2> candidateCosts(const TimeMending& m) {
    const std::int64_t interval = windowInterval(m);
    constexpr std::int64_t kDistanceWeight = 2 * kMendingWindow; // above any count of unlikely ones
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / 4;
    const auto stepCost = [interval](std::int64_t from, std::int64_t to) {
        const std::int64_t step = lineStep(from, to);
        if (step > 0 && step < kNearlySame) {
            return kNearlySameCost * kDistanceWeight;
        }
        const std::int64_t distance = step > interval ? step - interval : interval - step;
        return std::min(distance, kSecond) * kDistanceWeight;
    };
    const auto unlikely = [](const PendingRecord& r, std::size_t k) -> std::int64_t {
        return (k == 0 ? r.readLikely : r.laterLikely) ? 0 : 1;
    };
    const auto candidates = [](const PendingRecord& r) -> std::size_t { return r.twoCandidates ? 2 : 1; };
    // From the last record of the window back to the first: the least cost
    // of the steps after each candidate.
    std::array<std::int64_t, 2> after{0, 0};
    for (std::size_t i = m.pendingCount - 1; i > 0; --i) {
        const PendingRecord& record = pendingAt(m, i - 1);
        const PendingRecord& next = pendingAt(m, i);
        std::array<std::int64_t, 2> before{kNever, kNever};
        for (std::size_t k = 0; k < candidates(record); ++k) {
            for (std::size_t j = 0; j < candidates(next); ++j) {
                const std::int64_t cost = stepCost(record.read + static_cast<std::int64_t>(k) * kSecond,
                                                   next.read + static_cast<std::int64_t>(j) * kSecond) +
                                          unlikely(next, j) + after[j];
                before[k] = std::min(before[k], cost);
            }
        }
        after = before;
    }
    const PendingRecord& first = pendingAt(m, 0);
    std::array<std::int64_t, 2> costs{kNever, kNever};
    for (std::size_t k = 0; k < candidates(first); ++k) {
        const std::int64_t time = first.read + static_cast<std::int64_t>(k) * kSecond;
        costs[k] = (m.havePrevious ? stepCost(m.previousTime, time) : 0) + unlikely(first, k) + after[k];
    }
    return costs;
}

// Settles the first pending record.
void settleFirst(TimeMending& m, SettledRecord& settled) {
    const PendingRecord& pending = pendingAt(m, 0);
    settled.index = m.settledCount++;
    settled.record = pending.record;
    settled.mended = false;
    settled.uncertain = false;
    if (pending.twoCandidates) {
        const std::array<std::int64_t, 2> costs = candidateCosts(m);
        settled.mended = costs[1] < costs[0];
        settled.uncertain = costs[1] == costs[0];
    }
    settled.time = pending.read + (settled.mended ? kSecond : 0);
    settled.first = !m.havePrevious;
    settled.previousTime = m.previousTime;
    if (m.havePrevious) {
        m.recentSteps[m.recentCount % m.recentSteps.size()] = lineStep(m.previousTime, settled.time);
        ++m.recentCount;
    }
    m.havePrevious = true;
    m.previousTime = settled.time;
    m.pendingStart = (m.pendingStart + 1) % m.pending.size();
    --m.pendingCount;
}

// Takes a settled record into the time line, and gives it, and the time of
// the record before it, as continued past midnight.
void takeSettled(RecordSummary& s, SettledRecord& settled) {
    if (settled.mended) {
        keepFirst(s.rounding, RoundingStep{settled.index, settled.time - kSecond});
    }
    if (settled.uncertain) {
        keepFirst(s.uncertain, RoundingStep{settled.index, settled.time});
    }
    const std::int64_t before = s.line.lastTime;
    const bool first = s.line.times == 0;
    settled.previousTime = before;
    settled.time = addTime(s.line, settled.index, settled.time);
    if (!s.pendingJoins.empty() && s.pendingJoins.front() == settled.index) {
        s.pendingJoins.erase(s.pendingJoins.begin());
        if (!first) {
            keepFirst(s.joins, TimeStep{settled.index, before, settled.time});
        }
    }
    if (!first && settled.record.day != s.lastDay) {
        keepFirst(s.dayChanges, TimeStep{settled.index, before, settled.time});
    }
    s.lastDay = settled.record.day;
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
    return clockText(time);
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

} // namespace

std::int64_t recordLineTime(const AttitudeRecord& record, std::int32_t firstDay) {
    const std::int64_t days =
        std::clamp(std::int64_t{record.day} - std::int64_t{firstDay}, -kFarthestDay, kFarthestDay);
    return days * kMicrosecondsPerDay + std::int64_t{record.seconds} * kSecond + record.microseconds;
}

bool mayReadOneSecondEarly(std::int32_t seconds) {
    if (seconds < 0 || seconds == std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    // The latest time below seconds + 1 (the double nearest it, or the one
    // before): the one whose twice-rounded product comes nearest to it.
    double hours = static_cast<double>(std::int64_t{seconds} + 1) / 3600.0;
    if (recordSeconds(hours) > seconds) {
        hours = std::nextafter(hours, 0.0);
    }
    return recordSeconds(hours) == seconds && recordMicroseconds(hours) == 0;
}

void mendNext(TimeMending& m, const AttitudeRecord& record, SettledRecords& settled) {
    settled.count = 0;
    if (m.taken++ == 0) {
        m.firstDay = record.day;
    }
    if (m.pendingCount == m.pending.size()) {
        settleFirst(m, settled.records[settled.count++]);
    }
    m.pending[(m.pendingStart + m.pendingCount) % m.pending.size()] = pendingOf(record, m.firstDay);
    ++m.pendingCount;
}

void mendLast(TimeMending& m, SettledRecords& settled) {
    settled.count = 0;
    while (m.pendingCount != 0) {
        settleFirst(m, settled.records[settled.count++]);
    }
    // The next record taken starts a file again; the first day stays, for
    // lineSeconds.
    const std::int32_t firstDay = m.firstDay;
    m = TimeMending{};
    m.firstDay = firstDay;
}

void settleTimes(RecordTimes& times, const AttitudeRecord* record, SettledRecords& settled) {
    if (record != nullptr) {
        mendNext(times.mending, *record, settled);
    } else {
        mendLast(times.mending, settled);
    }
    for (std::size_t i = 0; i < settled.count; ++i) {
        // The time before it as continued too, as the summary gives it.
        SettledRecord& taken = settled.records[i];
        if (times.midnight.started) {
            taken.previousTime = times.midnight.last;
        }
        bool crossed = false;
        taken.time = continuePastMidnight(times.midnight, taken.time, crossed);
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

void joinNextFile(RecordSummary& s) {
    s.joined = true;
    s.pendingJoins.push_back(s.records);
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
    if (s.uncertain.count != 0) {
        t << ", " << plural(s.uncertain.count, "time", "times") << " uncertain by 1 s";
    }
    if (s.joined) {
        t << ", " << plural(s.joins.count, "join", "joins") << ", "
          << plural(s.dayChanges.count, "day change", "day changes");
    }
    if (s.partialBytes != 0) {
        t << ", partial record of " << plural(s.partialBytes, "byte", "bytes");
    }
    if (s.reservedRecords != 0) {
        t << ", reserved slots not zero in " << plural(s.reservedRecords, "record", "records");
    }
    t << '\n';
    return t.out;
}

std::string summaryText(const RecordSummary& s, std::string_view name, const DumpDate& date,
                        const SlotNames& names) {
    assert(s.closed);
    Text t;
    constexpr std::string_view kIndent = "                    ";
    const auto label = [&t](std::string_view word) {
        t << "  " << word << std::string(word.size() < 18 ? 18 - word.size() : 1, ' ');
    };
    const auto step = [&t, kIndent](const TimeStep& shown) {
        t << kIndent << "record " << shown.index << ": " << timeText(shown.from) << " to "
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
        if (date.given) {
            label("date and time");
            t << dumpDateTime(date.days, s.line.firstTime) << " to "
              << dumpDateTime(date.days, s.line.lastTime) << '\n';
        }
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
    if (s.joined) {
        label("joins");
        findings(s.joins, ", each from the last record of the file before", "; the first:\n", step);
        label("day changes");
        findings(s.dayChanges, ", the records' day changing", "; the first:\n", step);
    }
    label("repeated times");
    findings(s.line.repeated, "", ", the first:\n", [&t, kIndent](const TimeStep& repeated) {
        t << kIndent << "record " << repeated.index << ": " << timeText(repeated.to) << '\n';
    });
    label("rounding steps");
    findings(s.rounding, ", records read one second early, mended", "; the first:\n",
             [&t, kIndent](const RoundingStep& r) {
                 t << kIndent << "record " << r.record << ": " << timeText(r.time) << " for "
                   << timeText(r.time + kSecond) << '\n';
             });
    if (s.uncertain.count != 0) {
        label("uncertain times");
        findings(s.uncertain, ", records that may be a second later, as read", "; the first:\n",
                 [&t, kIndent](const RoundingStep& r) {
                     t << kIndent << "record " << r.record << ": " << timeText(r.time) << " or "
                       << timeText(r.time + kSecond) << '\n';
                 });
    }
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const SlotRange& range = s.slots[i];
        label(slotName(names, i));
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

std::string summaryJson(const RecordSummary& s, std::string_view name, const DumpDate& date,
                        const SlotNames& names) {
    assert(s.closed);
    Text t;
    const auto time = [&t](std::string_view key, std::int64_t value) {
        t << ",\"" << key << "\":\"" << timeText(value) << '"';
    };
    const auto steps = [&t](std::string_view key, const TimeStep* first, std::size_t count) {
        t << ",\"" << key << "\":[";
        for (std::size_t i = 0; i < count; ++i) {
            const TimeStep& step = first[i];
            t << (i == 0 ? "" : ",") << "{\"record\":" << step.index << ",\"from\":\"" << timeText(step.from)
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
    if (date.given && s.records != 0) {
        t << ",\"first_datetime\":\"" << dumpDateTime(date.days, s.line.firstTime)
          << "\",\"last_datetime\":\"" << dumpDateTime(date.days, s.line.lastTime) << '"';
    } else if (date.given) {
        t << ",\"first_datetime\":null,\"last_datetime\":null";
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
    if (s.joined) {
        t << ",\"joins\":" << s.joins.count;
        steps("join", s.joins.listed.data(), s.joins.listedCount);
        t << ",\"day_changes\":" << s.dayChanges.count;
        steps("day_change", s.dayChanges.listed.data(), s.dayChanges.listedCount);
    }
    t << ",\"repeated_times\":" << s.line.repeated.count;
    steps("repeated", s.line.repeated.listed.data(), s.line.repeated.listedCount);
    t << ",\"rounding_steps\":" << s.rounding.count << ",\"rounding\":[";
    for (std::size_t i = 0; i < s.rounding.listedCount; ++i) {
        const RoundingStep& r = s.rounding.listed[i];
        t << (i == 0 ? "" : ",") << "{\"record\":" << r.record << ",\"read\":\"" << timeText(r.time)
          << "\",\"mended\":\"" << timeText(r.time + kSecond) << "\"}";
    }
    t << "],\"uncertain_times\":" << s.uncertain.count << ",\"uncertain\":[";
    for (std::size_t i = 0; i < s.uncertain.listedCount; ++i) {
        const RoundingStep& r = s.uncertain.listed[i];
        t << (i == 0 ? "" : ",") << "{\"record\":" << r.record << ",\"read\":\"" << timeText(r.time)
          << "\",\"or\":\"" << timeText(r.time + kSecond) << "\"}";
    }
    t << "],\"slots\":{";
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const SlotRange& range = s.slots[i];
        t << (i == 0 ? "" : ",") << '"' << slotName(names, i) << "\":{";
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
