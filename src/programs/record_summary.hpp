#pragma once

// What trelvo-dump --summary says of one file of records: how many, which
// days, the time they cover, the sampling interval and the gaps, the steps
// backwards and the repeated times, the range of each carried slot. Records
// are taken one at a time and the memory does not grow with their number.
// Pure: the program reads the records and writes the text.
//
// The time fields are each rounded from the time on their own, so a record
// whose time lies just below a whole second reads (k - 1 s, 0 us), almost a
// second early. Such a record (microseconds 0) is taken for one second
// later where that puts it back in step: one second more keeps it after the
// record before it and not after the record that follows, and brings the
// step from the record before it closer to the recording's recent interval
// (the middle one of the last three steps forward; before any, the step
// must not be forward). These mended records are counted apart as rounding
// steps, and every other step is measured between the mended times.

#include "core/attitude_record.hpp"
#include "programs/record_dump.hpp"
#include "programs/time_line.hpp"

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

// A record with its time as the summary and the plot take it: mended where
// the rounding of its time fields read it a second early.
struct SettledRecord {
    std::uint64_t index = 0;
    std::int64_t time = 0; // mended, and continued past midnight
    bool mended = false;
    bool first = true;             // no record before it
    std::int64_t previousTime = 0; // the time of the record before it, as time
    AttitudeRecord record;
};

// A file's records, settled one record late: whether a record is mended
// depends on the record after it.
struct TimeMending {
    std::uint64_t taken = 0;
    AttitudeRecord pending; // the last record taken
    bool havePrevious = false;
    std::int64_t previousTime = 0;             // the mended time of the record before it
    std::array<std::int64_t, 3> recentSteps{}; // the last steps forward, oldest replaced
    std::size_t recentCount = 0;
};

// Takes the next record; returns whether that settles the record before it,
// then given in settled.
bool mendNext(TimeMending& mending, const AttitudeRecord& record, SettledRecord& settled);
// At the file's end: settles its last record, if it has any.
bool mendLast(TimeMending& mending, SettledRecord& settled);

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

// Takes the next record of the file. Where that settles the record before
// it, that record is also given in settled, for a plot to take, and true
// returned.
bool addToSummary(RecordSummary& summary, const AttitudeRecord& record, SettledRecord& settled);
void addToSummary(RecordSummary& summary, const AttitudeRecord& record);

// Ends the file: its last record (given in settled as above), and what the
// program found of its reserved slots and a record cut short.
bool closeSummary(RecordSummary& summary, std::uint64_t reservedRecords, std::uint64_t partialBytes,
                  SettledRecord& settled);
void closeSummary(RecordSummary& summary, std::uint64_t reservedRecords, std::uint64_t partialBytes);

// A closed summary for a person, one screen, headed by the file's name as
// messages show it; or as one JSON object on one line.
std::string summaryText(const RecordSummary& summary, std::string_view name);
std::string summaryJson(const RecordSummary& summary, std::string_view name);
