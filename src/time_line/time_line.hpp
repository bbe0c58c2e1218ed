#pragma once

// A recording's time line: times in microseconds taken one at a time, each
// with its index (a record's number, a text line's number), and what they
// say of the recording: its first and last time, the sampling interval and
// the gaps, the steps backwards, the repeated times and the midnight
// crossings. The memory does not grow with the number of times. Pure: the
// programs read the times and show what the time line found.
//
// Midnight: a time of day starts again from 0 after 24:00. A step backwards
// of at least 23 and at most 24 hours (kMidnightLeast to kMidnightMost) is
// therefore no step back but a crossing of midnight, and every time after
// it is continued past 24:00: 86 400 s are added to it for each crossing
// before it. The step across midnight is then measured between the
// continued times, as any other.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
inline constexpr std::int64_t kMicrosecondsPerDay = std::int64_t{86400} * kMicrosecondsPerSecond;
inline constexpr std::int64_t kMidnightLeast = std::int64_t{23} * 3600 * kMicrosecondsPerSecond;
inline constexpr std::int64_t kMidnightMost = kMicrosecondsPerDay;

// How many of each kind of finding a report names one by one, the rest
// counted: the time line's longest gaps, first steps backwards, repeated
// times and midnight crossings, the checker's lines of each kind, the dump's
// records with reserved slots that are not zero.
inline constexpr std::size_t kListedFindings = 5;

// Whether a step from one time to the next, as read, crosses midnight.
constexpr bool crossesMidnight(std::int64_t step) {
    return step <= -kMidnightLeast && step >= -kMidnightMost;
}

// Times as read, continued past midnight: what is added to each, and the
// last one continued.
struct MidnightContinuation {
    bool started = false;
    std::int64_t last = 0;
    std::int64_t continued = 0; // a day per midnight crossed
};

// Takes the next time as read; returns it continued, and whether the step
// to it crossed midnight.
std::int64_t continuePastMidnight(MidnightContinuation& midnight, std::int64_t time, bool& crossed);

// A time of the line as a clock reads it, [-]HH:MM:SS.ffffff, the hours
// going on past 23 after a midnight crossing: the one form in which every
// report and format shows a time of day. writeClockText writes it at out
// (kClockTextLimit bytes at most) and returns its end.
inline constexpr std::size_t kClockTextLimit = 24;
char* writeClockText(char* out, std::int64_t microseconds);
std::string clockText(std::int64_t microseconds);

// A step from one time to the next one; index is that of the later one (a
// record's number, a text's line: whatever the time line's client counts).
struct TimeStep {
    std::uint64_t index = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t length() const { return to - from; }
};

// The positive steps, counted so that their median and the number longer
// than half as much again come out exact to the microsecond: each distinct
// length with its count, in a table of fixed size. A recording with more
// distinct lengths than the table holds (no sampled recording has them; a
// file of noise does) goes on in a histogram of 128 bins per power of two,
// each bin counted as its middle length, and its median and gap count are
// then close, within one bin, not exact.
class IntervalCounts {
public:
    IntervalCounts();
    // length > 0. The usual length, one taken before that stands where it
    // hashes to, inline: a recording's steps are a few lengths, again and
    // again.
    void add(std::int64_t length) {
        if (!table_.empty()) {
            Entry& entry = table_[placeOf(length)];
            if (entry.length == length) {
                ++total_;
                sum_ += static_cast<double>(length);
                ++entry.count;
                return;
            }
        }
        addInGeneral(length);
    }
    std::uint64_t count() const { return total_; }
    bool exact() const { return coarse_.empty(); }
    // The middle length, of two the shorter; 0 without any.
    std::int64_t median() const;
    // How many lengths are longer than this one, and their sum; the sum of
    // all (sums in double: exact to 2^53 us, 285 years).
    std::uint64_t longerThan(std::int64_t length) const;
    double sumLongerThan(std::int64_t length) const;
    double sum() const { return sum_; }

    static constexpr std::size_t kTableSize = std::size_t{1} << 16;
    static constexpr std::size_t kMostDistinct = kTableSize / 2;

private:
    struct Entry {
        std::int64_t length = 0; // 0: empty
        std::uint64_t count = 0;
    };
    // Where a length's entry is looked for first: open addressing with a
    // multiplicative hash.
    static std::size_t placeOf(std::int64_t length) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(length) * 0x9E3779B97F4A7C15u) >>
                                        (64 - std::bit_width(kTableSize - 1)));
    }
    void addInGeneral(std::int64_t length);
    void toCoarse();
    std::vector<Entry> table_; // emptied when the lengths go to coarse_
    // Where table_'s entries in use stand, in the order they were taken:
    // the queries go through these, not through the whole table.
    std::vector<std::uint32_t> used_;
    std::vector<std::uint64_t> coarse_;
    std::uint64_t total_ = 0;
    double sum_ = 0;
};

// A list of the first or the largest few findings and how many there are.
template <typename T> struct Findings {
    std::uint64_t count = 0;
    std::array<T, kListedFindings> listed{};
    std::size_t listedCount = 0;
};

struct TimeLine {
    std::uint64_t times = 0;
    std::int64_t firstTime = 0; // continued past midnight, as every time here
    std::int64_t lastTime = 0;
    MidnightContinuation midnightContinuation;
    IntervalCounts intervals;
    Findings<TimeStep> longest; // the longest positive steps, longest first
    Findings<TimeStep> backward;
    Findings<TimeStep> repeated;
    Findings<TimeStep> midnight; // each crossing's step, between continued times
};

// Takes the next time, as read; returns it continued past midnight.
std::int64_t addTimeInGeneral(TimeLine& line, std::uint64_t index, std::int64_t time);

// The same, with the usual time taken here, inline, for the checker's loop
// over a text's lines: a step forward (so no midnight crossing) that is no
// longer than the shortest of the longest steps listed (so not the first
// time: the longest steps listed are full).
inline std::int64_t addTime(TimeLine& line, std::uint64_t index, std::int64_t time) {
    const std::int64_t at = time + line.midnightContinuation.continued;
    const std::int64_t step = at - line.lastTime;
    if (step > 0 && line.longest.listedCount == kListedFindings &&
        line.longest.listed[kListedFindings - 1].length() >= step) {
        ++line.times;
        line.intervals.add(step);
        ++line.longest.count;
        line.lastTime = at;
        line.midnightContinuation.last = at;
        return at;
    }
    return addTimeInGeneral(line, index, time);
}

// The median interval, 0 without one, and the gaps: steps longer than 1.5
// times it. The threshold is the longest step that is no gap, 1.5 times the
// median rounded down (steps are whole microseconds).
std::int64_t medianInterval(const TimeLine& line);
std::int64_t gapThreshold(const TimeLine& line);
std::uint64_t gapCount(const TimeLine& line);
// The time that the gaps miss: by how much each is longer than the median
// interval, all together.
double gapTime(const TimeLine& line);
// The same in whole microseconds, held at kMostMissing: the gaps of absurd
// times (a file of noise) may miss more than 64 bits hold, and the time
// they miss is never shown negative.
inline constexpr std::int64_t kMostMissing = 9'000'000'000'000'000'000;
std::int64_t missingTime(const TimeLine& line);
// The sampling rate in Hz, 0 without one: the steps forward that are no
// gaps, counted, over their time together. Unlike the median's inverse it
// is not pulled off by the microseconds that each time was rounded to.
double samplingRate(const TimeLine& line);
// The longest gaps, longest first (at most kListedFindings).
std::vector<TimeStep> longestGaps(const TimeLine& line);
