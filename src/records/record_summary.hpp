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
// The one rule of mending. A record's seconds are the exact product of its
// hours and 3600, truncated; its microseconds come from the product with
// 3 600 000 000 rounded twice. So a time just below a whole second k reads
// (k - 1 s, 999 999 us), which is that product truncated to the
// microsecond, or (k - 1 s, 0 us), a whole second early. The seconds read
// low only then: a record whose microseconds are not 0 reads the time that
// was written (to the microsecond, truncated, as trelvo-check reads it). A
// record (s, 0) was written either at s (and less than a microsecond) or
// just below s + 1, and the second only where some time just below s + 1
// gives those fields (which seconds do is a matter of the arithmetic: about
// half of them). Such a record has two candidate times, s and s + 1; any
// other, one.
//
// The neighbours decide between the two. Of the candidates of the records
// in a window of kMendingWindow records from the one to settle, after the
// record settled before it, those are taken that make the steps most even:
// the least sum of each step's distance from the window's interval, each
// distance taken at most a second, so that a gap, a restart or a step back
// counts alike whichever candidate it starts from; a step forward of less
// than 4 us, which no sampling makes (a record read just below a second and
// the next taken at that second), costs two seconds. The window's interval is
// the middle one of the steps forward, each taken over two, three and four
// steps as read and divided by them, and of the last steps settled: a
// record read early inside such a run of steps moves not its sum, and one at
// either end moves the quotient by a half, a third or a quarter of a second,
// which the quotients over the other runs outvote. Of two ways equally even, the one with
// fewer candidates that a text of whole seconds (the double nearest it)
// would not have given (trelvo drops a time of 0, so (0, 0) is 00:00:01
// read early unless the neighbours say otherwise). Where that too is even,
// the records do not tell the time to the second (a lone record, equal
// times, a record on either side of a gap of one interval): the record
// keeps its fields' time and is counted as uncertain. Steps across midnight
// are measured as the time line measures them. A record taken for s + 1 is
// counted as a rounding step, and every step is measured between the times
// so taken.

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

// A record mended for the rounding of its time fields, or whose time the
// records cannot tell to the second: read at time (taken for time + 1 s
// where mended).
struct RoundingStep {
    std::uint64_t record = 0;
    std::int64_t time = 0;
};

// How far from the first record's day a record's day is taken at most:
// 270 years, beyond any recording, and the times stay far from the limits
// of 64 bits.
inline constexpr std::int64_t kFarthestDay = 100000;

// How many records the mending weighs at once: the one it settles and those
// after it.
inline constexpr std::size_t kMendingWindow = 16;

// A record's time in microseconds counted from the start of the day
// firstDay, as read.
std::int64_t recordLineTime(const AttitudeRecord& record, std::int32_t firstDay);

// Whether a record that reads (seconds, 0 us) may have been written just
// below seconds + 1, a second later than it reads.
bool mayReadOneSecondEarly(std::int32_t seconds);

// A record with its time as every reader takes it: mended where the
// rounding of its time fields read it a second early, and continued past
// midnight.
struct SettledRecord {
    std::uint64_t index = 0;
    std::int64_t time = 0; // mended, and continued past midnight
    bool mended = false;
    bool uncertain = false;        // the records cannot tell whether it is a second later
    bool first = true;             // no record before it
    std::int64_t previousTime = 0; // the time of the record before it, as time
    AttitudeRecord record;
};

// A record taken, not yet settled: its time as read and what it may be.
struct PendingRecord {
    AttitudeRecord record;
    std::int64_t read = 0;
    bool twoCandidates = false; // read, or one second later
    bool readLikely = true;     // a time of whole seconds would read so at the time read
    bool laterLikely = false;   // ... at one second later
};

// A file's records, settled kMendingWindow - 1 records late: whether a
// record is mended depends on the records after it.
struct TimeMending {
    std::uint64_t taken = 0;
    std::uint64_t settledCount = 0;
    std::int32_t firstDay = 0;
    std::array<PendingRecord, kMendingWindow> pending{}; // a ring, from pendingStart
    std::size_t pendingStart = 0;
    std::size_t pendingCount = 0;
    bool havePrevious = false;
    std::int64_t previousTime = 0;             // the mended time of the record before it
    std::array<std::int64_t, 3> recentSteps{}; // the last steps settled, oldest replaced
    std::size_t recentCount = 0;
};

// The records that one record taken settles: none or one, and at the end
// all that remain.
struct SettledRecords {
    std::array<SettledRecord, kMendingWindow> records{};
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
    Findings<RoundingStep> uncertain; // times the records cannot tell to the second
    std::array<SlotRange, kCarriedColumns.size()> slots = noSlotValues();
    std::uint64_t reservedRecords = 0; // with a non-zero reserved slot
    std::uint64_t partialBytes = 0;    // of a record cut short at the end
    bool closed = false;
    TimeMending mending;
    // Files read as one recording (--join): the steps into each file after
    // the first and the steps where the records' day changes, and the
    // indices of the files' first records not yet settled.
    bool joined = false;
    Findings<TimeStep> joins;
    Findings<TimeStep> dayChanges;
    std::vector<std::uint64_t> pendingJoins;
    std::int32_t lastDay = 0;
};

// The next record taken is the first of another file of the same
// recording, after the records taken so far (--join).
void joinNextFile(RecordSummary& summary);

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
// crossings, partial record of P bytes" (the last only where there is one);
// joined files add their joins and day changes.
std::string summaryBrief(const RecordSummary& summary, std::string_view name);

// A closed summary for a person, one screen, headed by the file's name as
// messages show it; or as one JSON object on one line.
// With a date given (--date), the first and last times are also shown as
// dates and times.
struct DumpDate {
    bool given = false;
    std::int64_t days = 0; // since 1970-01-01: the first record's day
};
// The carried slots are named as the user named them (--names), where given.
std::string summaryText(const RecordSummary& summary, std::string_view name, const DumpDate& date = {},
                        const SlotNames& names = {});
std::string summaryJson(const RecordSummary& summary, std::string_view name, const DumpDate& date = {},
                        const SlotNames& names = {});
