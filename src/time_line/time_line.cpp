/*
 * Turns a stream of record times into steps between neighbours and derives the usual interval, the
 * gaps and the sampling rate from them. Each time is first continued past midnight, then its step
 * from the time before is filed as backward, repeated or forward, and only forward steps reach the
 * interval counts. Those counts are exact until too many distinct lengths turn up, then become a
 * histogram for good. The gap figures and the rate are worked out afresh from the counts at each
 * call, all resting on the median.
 */
#include "time_line/time_line.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The histogram that takes over from the table: lengths below 128 us have a
// bin each, longer ones 128 bins per power of two.
constexpr int kBinBits = 7;
constexpr std::size_t kBinsPerOctave = std::size_t{1} << kBinBits;
// The longest 64-bit length has its top bit at 63 and falls in bin 128 x 57 + 127 = 7423, the last
// of these 7424.
constexpr std::size_t kCoarseBins = kBinsPerOctave * (64 - kBinBits + 1);

// The leading bit picks the group of bins and the seven bits after it the bin within the group.
// For 1000, top is 9 and 1000 >> 2 = 250, whose low seven bits are 122, so the bin is 128 x 3 +
// 122 = 506.
std::size_t coarseBin(std::uint64_t length) {
    if (length < kBinsPerOctave) {
        return static_cast<std::size_t>(length);
    }
    const int top = static_cast<int>(std::bit_width(length)) - 1; // kBinBits or more
    const std::uint64_t fraction = (length >> (top - kBinBits)) & (kBinsPerOctave - 1);
    return kBinsPerOctave * static_cast<std::size_t>(top - kBinBits + 1) + static_cast<std::size_t>(fraction);
}

// The middle of the lengths that a bin takes.
std::int64_t coarseBinMiddle(std::size_t bin) {
    if (bin < kBinsPerOctave) {
        return static_cast<std::int64_t>(bin);
    }
    // Undoes coarseBin: bin 506 gives shift 2 and low = 250 << 2 = 1000, so it takes 1000 to 1003
    // and its middle, rounded down, is 1001.
    const int shift = static_cast<int>(bin / kBinsPerOctave) - 1;
    const std::uint64_t low = (kBinsPerOctave + bin % kBinsPerOctave) << shift;
    return static_cast<std::int64_t>(low + ((std::uint64_t{1} << shift) - 1) / 2);
}

// The count goes on after the list is full, so it may exceed the number listed.
template <typename T> void keepFirst(Findings<T>& findings, const T& finding) {
    if (findings.listedCount < kListedFindings) {
        findings.listed[findings.listedCount++] = finding;
    }
    ++findings.count;
}

// Keeps the longest steps, longest first; of equal ones the earliest.
void keepLongest(Findings<TimeStep>& findings, const TimeStep& step) {
    ++findings.count;
    if (findings.listedCount == kListedFindings &&
        findings.listed[kListedFindings - 1].length() >= step.length()) {
        return; // the usual step: no longer than the shortest listed
    }
    std::size_t at = findings.listedCount;
    // The strict comparison leaves a new step behind listed ones of the same length, which keeps
    // the earliest first.
    while (at > 0 && findings.listed[at - 1].length() < step.length()) {
        --at;
    }
    if (at == kListedFindings) {
        return;
    }
    const std::size_t end = std::min(findings.listedCount + 1, kListedFindings);
    // Moves entries from the back so that none is overwritten before it is copied; in a full list
    // the shortest drops out.
    for (std::size_t i = end - 1; i > at; --i) {
        findings.listed[i] = findings.listed[i - 1];
    }
    findings.listed[at] = step;
    findings.listedCount = end;
}

} // namespace

IntervalCounts::IntervalCounts() : table_(kTableSize) {}

// A length must be above 0, because 0 marks a free entry in the table.
void IntervalCounts::addInGeneral(std::int64_t length) {
    assert(length > 0);
    ++total_;
    sum_ += static_cast<double>(length);
    if (!coarse_.empty()) {
        ++coarse_[coarseBin(static_cast<std::uint64_t>(length))];
        return;
    }
    // The table is at most half full, so a free entry is always near.
    std::size_t at = placeOf(length);
    while (table_[at].length != 0 && table_[at].length != length) {
        // The mask wraps the probe to the table's start, which works only while kTableSize is a
        // power of two.
        at = (at + 1) & (kTableSize - 1);
    }
    if (table_[at].length == 0) {
        // Only a new length can trigger the change to the histogram; known ones are still counted
        // in the table. toCoarse gives the table up, so the place found is no longer valid and
        // this length must go to its bin instead.
        if (used_.size() == kMostDistinct) {
            toCoarse();
            ++coarse_[coarseBin(static_cast<std::uint64_t>(length))];
            return;
        }
        table_[at].length = length;
        used_.push_back(static_cast<std::uint32_t>(at));
    }
    ++table_[at].count;
}

// Moves the counts gathered so far into the bins. The total and the sum are left alone, so the sum
// still comes from the true lengths.
void IntervalCounts::toCoarse() {
    coarse_.assign(kCoarseBins, 0);
    for (const std::uint32_t at : used_) {
        coarse_[coarseBin(static_cast<std::uint64_t>(table_[at].length))] += table_[at].count;
    }
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<Entry>().swap(table_);
    std::vector<std::uint32_t>().swap(used_);
}

std::int64_t IntervalCounts::median() const {
    if (total_ == 0) {
        return 0;
    }
    // With an even total this is the lower of the two middle ones: for 10, 10, 20, 30 the rank is
    // 1 and the median 10.
    const std::uint64_t rank = (total_ - 1) / 2; // counted from 0
    std::uint64_t below = 0;
    if (!exact()) {
        for (std::size_t bin = 0; bin < coarse_.size(); ++bin) {
            below += coarse_[bin];
            if (below > rank) {
                return coarseBinMiddle(bin);
            }
        }
    }
    std::vector<Entry> lengths;
    lengths.reserve(used_.size());
    for (const std::uint32_t at : used_) {
        lengths.push_back(table_[at]);
    }
    std::sort(lengths.begin(), lengths.end(),
              [](const Entry& a, const Entry& b) { return a.length < b.length; });
    for (const Entry& entry : lengths) {
        below += entry.count;
        if (below > rank) {
            return entry.length;
        }
    }
    assert(false);
    return 0;
}

// In the histogram a bin counts whole or not at all, by its middle, so lengths close to the limit
// may fall on the wrong side.
std::uint64_t IntervalCounts::longerThan(std::int64_t length) const {
    std::uint64_t longer = 0;
    if (exact()) {
        for (const std::uint32_t at : used_) {
            if (table_[at].length > length) {
                longer += table_[at].count;
            }
        }
    } else {
        for (std::size_t bin = 0; bin < coarse_.size(); ++bin) {
            if (coarse_[bin] != 0 && coarseBinMiddle(bin) > length) {
                longer += coarse_[bin];
            }
        }
    }
    return longer;
}

// Selects bins by the same test as longerThan, so that the count and the sum speak of the same
// steps.
double IntervalCounts::sumLongerThan(std::int64_t length) const {
    double sum = 0;
    if (exact()) {
        for (const std::uint32_t at : used_) {
            if (table_[at].length > length) {
                sum += static_cast<double>(table_[at].length) * static_cast<double>(table_[at].count);
            }
        }
    } else {
        for (std::size_t bin = 0; bin < coarse_.size(); ++bin) {
            if (coarse_[bin] != 0 && coarseBinMiddle(bin) > length) {
                sum += static_cast<double>(coarseBinMiddle(bin)) * static_cast<double>(coarse_[bin]);
            }
        }
    }
    return sum;
}

// The days added so far stay in continued and apply to all later times. After 86 399.5 s a reading
// of 0.5 s, if crossesMidnight accepts the drop, becomes 86 400.5 s, a step of 1 s.
std::int64_t continuePastMidnight(MidnightContinuation& midnight, std::int64_t time, bool& crossed) {
    std::int64_t at = time + midnight.continued;
    crossed = midnight.started && crossesMidnight(at - midnight.last);
    if (crossed) {
        midnight.continued += kMicrosecondsPerDay;
        at += kMicrosecondsPerDay;
    }
    midnight.started = true;
    midnight.last = at;
    return at;
}

std::int64_t addTimeInGeneral(TimeLine& line, std::uint64_t index, std::int64_t time) {
    bool crossed = false;
    const std::int64_t at = continuePastMidnight(line.midnightContinuation, time, crossed);
    // The first time has no step, but it must still pass through the continuation above, which
    // remembers it for the next one.
    if (line.times++ == 0) {
        line.firstTime = line.lastTime = at;
        return at;
    }
    if (crossed) {
        keepFirst(line.midnight, TimeStep{index, line.lastTime, at});
    }
    // A crossing is also filed by its continued length, so it can count as an interval or a gap as
    // well.
    const TimeStep step{index, line.lastTime, at};
    if (step.length() < 0) {
        keepFirst(line.backward, step);
    } else if (step.length() == 0) {
        keepFirst(line.repeated, step);
    } else {
        line.intervals.add(step.length());
        keepLongest(line.longest, step);
    }
    // Moves back too after a backward step, so the next step is measured from the earlier time.
    line.lastTime = at;
    return at;
}

std::int64_t medianInterval(const TimeLine& line) {
    return line.intervals.median();
}

// One and a half medians, the half rounded down: a median of 5 gives 7, so a step of 8 is a gap
// and one of 7 is not.
std::int64_t gapThreshold(const TimeLine& line) {
    const std::int64_t median = medianInterval(line);
    // Held within 64 bits: the steps of absurd times come near their limit.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    return median > kMost - median / 2 ? kMost : median + median / 2;
}

// The median is 0 only when there are no forward steps, as every counted length is above 0.
std::uint64_t gapCount(const TimeLine& line) {
    return medianInterval(line) == 0 ? 0 : line.intervals.longerThan(gapThreshold(line));
}

// One usual interval of each gap is not missing: with a median of 10 ms, a step of 50 ms lacks 40
// ms.
double gapTime(const TimeLine& line) {
    const std::uint64_t gaps = gapCount(line);
    return gaps == 0 ? 0
                     : line.intervals.sumLongerThan(gapThreshold(line)) -
                           static_cast<double>(gaps) * static_cast<double>(medianInterval(line));
}

std::int64_t missingTime(const TimeLine& line) {
    // The cap is applied before rounding, since llround has no defined result for a value beyond
    // its range.
    return std::llround(std::min(gapTime(line), static_cast<double>(kMostMissing)));
}

// Leaves gaps out of both steps and time, so they don't lower the rate: 99 steps of 10 000 us and
// one of 50 000 us give 99 x 1e6 / 990 000 = 100 Hz.
double samplingRate(const TimeLine& line) {
    if (medianInterval(line) == 0) {
        return 0;
    }
    const std::int64_t threshold = gapThreshold(line);
    const double steps = static_cast<double>(line.intervals.count() - line.intervals.longerThan(threshold));
    const double time = line.intervals.sum() - line.intervals.sumLongerThan(threshold);
    return steps * 1e6 / time;
}

// Draws on the bounded list of longest steps, so it may give fewer gaps than gapCount; they stay
// longest first.
std::vector<TimeStep> longestGaps(const TimeLine& line) {
    std::vector<TimeStep> gaps;
    if (medianInterval(line) == 0) {
        return gaps;
    }
    const std::int64_t threshold = gapThreshold(line);
    for (std::size_t i = 0; i < line.longest.listedCount; ++i) {
        if (line.longest.listed[i].length() > threshold) {
            gaps.push_back(line.longest.listed[i]);
        }
    }
    return gaps;
}

// Writes no terminating null and returns the end of the text; the caller provides the room. Hours
// take two digits or more and don't wrap at 24. For example, -3 661 000 005 gives
// -01:01:01.000005.
char* writeClockText(char* out, std::int64_t microseconds) {
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    const std::uint64_t magnitude = microseconds < 0
                                        ? std::uint64_t{0} - static_cast<std::uint64_t>(microseconds)
                                        : static_cast<std::uint64_t>(microseconds);
    const std::uint64_t seconds = magnitude / 1'000'000;
    if (microseconds < 0) {
        *out++ = '-';
    }
    const std::uint64_t hours = seconds / 3600;
    if (hours < 10) {
        *out++ = '0';
    }
    out = std::to_chars(out, out + 20, hours).ptr;
    // Fills a fixed width from the right, so leading zeros are kept.
    const auto digits = [&out](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += count;
    };
    *out++ = ':';
    digits(seconds / 60 % 60, 2);
    *out++ = ':';
    digits(seconds % 60, 2);
    *out++ = '.';
    digits(magnitude % 1'000'000, 6);
    return out;
}

std::string clockText(std::int64_t microseconds) {
    char text[kClockTextLimit];
    return {text, writeClockText(text, microseconds)};
}
