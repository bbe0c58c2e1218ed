#pragma once

// What trelvo-dump --summary says of one file of records: how many, which
// days, the time they cover, the sampling interval and the gaps, the steps
// backwards and the repeated times, the range of each carried slot. Records
// are taken one at a time and the memory does not grow with their number.
// Pure: the program reads the records and writes the text.
//
// A record's time is its day, seconds and microseconds together: day x
// 86 400 s + seconds + microseconds, so that days in order run forward.
// Every reader (the summary, the plot, the dump's mended_time) takes it as
// counted from the start of the file's first day (days more than
// kFarthestDay from it are taken as that far) and continued past midnight
// as the time line does.
//
// The time fields are each rounded from the time on their own, so a record
// whose time lies just below a whole second reads (k - 1 s, 0 us), almost a
// second early. Such a record (microseconds 0) is taken for one second
// later where that puts it back in step, the one rule of mending:
// - after a record: one second more keeps it after the record before it
//   and not after the record that follows (if any), and the step from the
//   record before it is more than half a second shorter than the
//   recording's recent interval (the middle one of the last three steps
//   forward, of two the shorter). Before any step forward, the step must be
//   backwards or, with a record after it, none;
// - the first record: one second more keeps it not after the second, and
//   the step to the second is more than half a second longer than the step
//   from the second to the third, which is shorter than half a second. (At
//   2 Hz and slower the third may itself be read early: the first stays.)
// So a record among equal times is never mended: one second more would put
// it after the one that follows, or no step forward says what the interval
// is. These mended records are counted apart as rounding steps, and every
// other step is measured between the mended times.

#include "cli/verdict.hpp"
#include "core/attitude_record.hpp"
#include "records/record_dump.hpp"
#include "time_line/time_line.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The values of one carried slot: the finite ones' range, and how many are
// not numbers or infinite.
struct SlotRange {
    std::size_t slot = 0;
    std::uint64_t finite = 0;
    double min = 0;
    double max = 0;
    std::uint64_t notANumber = 0;
    std::uint64_t infinite = 0;
};

// Each carried slot's range before any value.
constexpr std::array<SlotRange, kCarriedColumns.size()> noSlotValues() {
    std::array<SlotRange, kCarriedColumns.size()> ranges{};
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        ranges[i].slot = kCarriedColumns[i].slot;
    }
    return ranges;
}

// A record mended for the rounding of its time fields: read at time, taken
// for time + 1 s.
struct RoundingStep {
    std::uint64_t record = 0;
    std::int64_t time = 0;
};

// How far from the first record's day a record's day is taken at most:
// 270 years, beyond any recording, and the times stay far from the limits
// of 64 bits.
inline constexpr std::int64_t kFarthestDay = 100000;

// A record's time in microseconds counted from the start of the day
// firstDay, as read.
std::int64_t recordLineTime(const AttitudeRecord& record, std::int32_t firstDay);

// A record with its time as every reader takes it: mended where the
// rounding of its time fields read it a second early, and continued past
// midnight.
struct SettledRecord {
    std::uint64_t index = 0;
    std::int64_t time = 0; // mended, and continued past midnight
    bool mended = false;
    bool first = true;             // no record before it
    std::int64_t previousTime = 0; // the time of the record before it, as time
    AttitudeRecord record;
};

// A file's records, settled one record late, the first two records late:
// whether a record is mended depends on the record after it, and for the
// first on the one after that.
struct TimeMending {
    std::uint64_t taken = 0;
    std::int32_t firstDay = 0;
    std::array<AttitudeRecord, 2> pending{}; // the records taken, not yet settled
    bool havePrevious = false;
    std::int64_t previousTime = 0;             // the mended time of the record before it
    std::array<std::int64_t, 3> recentSteps{}; // the last steps forward, oldest replaced
    std::size_t recentCount = 0;
};

// The records that one record taken settles: none, one, or at the third
// record the first two.
struct SettledRecords {
    std::array<SettledRecord, 2> records{};
    std::size_t count = 0;
};

// Takes the next record; gives the records that it settles, mended but not
// yet continued past midnight.
void mendNext(TimeMending& mending, const AttitudeRecord& record, SettledRecords& settled);
// At the file's end: settles the records still pending.
void mendLast(TimeMending& mending, SettledRecords& settled);

// A file's records with their times as the dump shows them: mended and
// continued past midnight, each given with its index.
struct RecordTimes {
    TimeMending mending;
    MidnightContinuation midnight;
};
// The records that this one settles (all that remain, with last), their
// times continued.
void settleTimes(RecordTimes& times, const AttitudeRecord* record, SettledRecords& settled);
// A settled time in seconds from the start of day 0.
LineSeconds lineSeconds(const TimeMending& mending, std::int64_t time);

struct RecordSummary {
    std::uint64_t records = 0;
    std::array<std::int32_t, 4> days{}; // the first distinct days
    std::size_t dayCount = 0;
    bool moreDays = false;
    TimeLine line; // of the mended times
    Findings<RoundingStep> rounding;
    std::array<SlotRange, kCarriedColumns.size()> slots = noSlotValues();
    std::uint64_t reservedRecords = 0; // with a non-zero reserved slot
    std::uint64_t partialBytes = 0;    // of a record cut short at the end
    bool closed = false;
    TimeMending mending;
};

// Takes the next record of the file. The records that settles are also
// given in settled, with their times continued past midnight, for a plot
// to take.
void addToSummary(RecordSummary& summary, const AttitudeRecord& record, SettledRecords& settled);
void addToSummary(RecordSummary& summary, const AttitudeRecord& record);

// Ends the file: its last records (given in settled as above), and what the
// program found of its reserved slots and a record cut short.
void closeSummary(RecordSummary& summary, std::uint64_t reservedRecords, std::uint64_t partialBytes,
                  SettledRecords& settled);
void closeSummary(RecordSummary& summary, std::uint64_t reservedRecords, std::uint64_t partialBytes);

// What a closed summary says of its file as a whole: "ok", a complete
// recording; "findings", read whole but with no records, gaps, steps
// backwards or repeated times; "failed", a record cut short or non-zero
// reserved slots. A midnight crossing and mended records are no finding.
Verdict summaryVerdict(const RecordSummary& summary);

// The brief form, one line: "NAME: VERDICT, N records, FIRST to LAST, RATE
// Hz, G gaps missing S s, B backward steps, R repeated times, M midnight
// crossings, partial record of P bytes" (the last only where there is one).
std::string summaryBrief(const RecordSummary& summary, std::string_view name);

// A closed summary for a person, one screen, headed by the file's name as
// messages show it; or as one JSON object on one line.
std::string summaryText(const RecordSummary& summary, std::string_view name);
std::string summaryJson(const RecordSummary& summary, std::string_view name);
