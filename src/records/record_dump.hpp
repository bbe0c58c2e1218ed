#pragma once

// How trelvo-dump shows attitude records: as aligned columns, CSV or JSON
// lines. Pure formatting into memory; the program does the reading and
// writing.

#include "core/attitude_record.hpp"
#include "time_line/time_line.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class DumpFormat { Table, Csv, Json };

// The names that the user gives the carried slots (--names), in the order
// of the dump's columns; an empty one keeps the slot's own name ("slot5").
using SlotNames = std::array<std::string, kCarriedColumns.size()>;

// The longest name a slot may be given.
inline constexpr std::size_t kSlotNameLimit = 32;

// The names of --names=A,B,...: at most one per carried slot, each of at
// most kSlotNameLimit bytes of printable ASCII or UTF-8, with no comma,
// quote, backslash, '<', '>' or '&' (so that it stands as it is in CSV,
// JSON and the drawing); empty where the slot keeps its own. The problem in
// words, or an empty text.
std::string parseSlotNames(std::string_view text, SlotNames& names);

// A carried slot's name (by its place in kCarriedColumns): the user's, or
// its own.
std::string slotName(const SlotNames& names, std::size_t carried);
// How every line of one run is laid out.
struct DumpLayout {
    DumpFormat format = DumpFormat::Table;
    bool withFile = false;     // a first column names the file
    std::size_t fileWidth = 0; // the widest file field in columns, or the table header's "file"
    std::size_t fileBytes = 0; // the longest file field in bytes (a shown character may take several)
    bool withDate = false;     // a last column, the date and time (--date)
    std::int64_t date = 0;     // the first record's day, as days since 1970-01-01
    SlotNames names{};         // the carried slots' columns' names, where given
};

// A calendar date written YYYY-MM-DD (years 1 to 9999, a day that the
// month has) as days since 1970-01-01; false for any other text.
bool parseDate(std::string_view text, std::int64_t& days);

// A time in microseconds from the start of the day date (days since
// 1970-01-01), continued past midnight, as an ISO 8601 date and time of day:
// "2026-12-17T10:00:09.000000"; a time past 24:00 on the next day's date.
std::string dumpDateTime(std::int64_t date, std::int64_t microseconds);

// The layout for showing these files: a file column when there are several.
DumpLayout dumpLayout(DumpFormat format, std::span<const std::string_view> files);

// A file's name as the file column shows it: a JSON string, a CSV field
// (quoted where it holds a comma, a quote, a CR or an LF), or in the table
// escaped as in messages (valid UTF-8 as it is, control characters and bytes
// that are not UTF-8 as \xNN), so that a name never splits a line or reaches
// the terminal as a control sequence. The table aligns the column to the
// widest name, counting a character as one column.
std::string dumpFileField(DumpFormat format, std::string_view name);

// A record's time in microseconds: its seconds and microseconds fields
// together, as they are.
inline std::int64_t recordTime(const AttitudeRecord& record) {
    return std::int64_t{record.seconds} * 1000000 + record.microseconds;
}

// The reserved slots (those that must be zero) that are not zero, bit for
// bit: a negative zero is not zero either.
std::vector<std::size_t> nonZeroReservedSlots(const AttitudeRecord& record);

// The non-zero reserved slots of one file, checked record by record. Each
// is worth a message of its own until there have been kListedFindings;
// a file with more is as a rule not attitude records at all (text, say), and
// one line at its end says so instead of one per slot and record.
struct ReservedSlotCheck {
    std::uint64_t records = 0; // records with a non-zero reserved slot
    std::uint64_t slots = 0;   // non-zero reserved slots in all
};

// Checks the record at this index of its file; returns the messages for
// it ("record 1: slot 3 is not zero"), none once the file had its few.
std::vector<std::string> checkReservedSlots(ReservedSlotCheck& check, std::uint64_t index,
                                            const AttitudeRecord& record);

// The closing message of a file of records whose reserved slots were not
// all reported ("not attitude records (N of M records have non-zero
// reserved slots)"), or an empty text when every one was.
std::string reservedSlotMessage(const ReservedSlotCheck& check, std::uint64_t records);

// The carried slots in words, for the help text: "1, 2, 5, 9 and 10".
std::string carriedSlotsPhrase();

// The most bytes that the header or a line of this layout can take.
std::size_t dumpLineCapacity(const DumpLayout& layout);

// A record's time on the time line that every reader shares, in seconds
// from the start of day 0: day x 86 400 + seconds + microseconds / 10^6,
// mended and continued past midnight (records/record_summary.hpp says how).
struct LineSeconds {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0; // 0 to 999 999
};

// Write the header line (none for JSON), or one record's line (its index in
// its file, the integer fields as written, the mended time of day, the
// carried slots in their shortest exact form, the mended time in seconds
// and, with a date, the date and time), at out, which has room bytes, at
// least dumpLineCapacity(layout); return the end of what was written.
// fileField is the file's dumpFileField, or empty without a file column.
// timeOfDay is the mended time in microseconds from the start of the
// file's first day, continued past midnight (past 24:00).
char* writeDumpHeader(char* out, std::size_t room, const DumpLayout& layout);
char* writeDumpLine(char* out, std::size_t room, const DumpLayout& layout, std::string_view fileField,
                    std::uint64_t index, const AttitudeRecord& record, const LineSeconds& mended,
                    std::int64_t timeOfDay);
