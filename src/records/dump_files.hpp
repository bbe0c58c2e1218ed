#pragma once

// trelvo-dump's work over its files: each file opened in turn (standard
// input for -), its records shown in a format, summed up (each file alone,
// or files read as one recording) or drawn; what in a file is not as the
// format wants reported as a message on standard error; each returns the
// worst status of the files. The program itself reads its command line and
// calls one of them.

#include "records/record_dump.hpp"
#include "records/record_summary.hpp"

#include <span>
#include <string>
#include <string_view>

enum class SummaryForm { Text, Json, Brief };

// The summary's form for the dump's format and --brief.
SummaryForm summaryForm(DumpFormat format, bool brief);

// What --summary, --brief and --plot show beyond the records.
struct ShownAs {
    SummaryForm form = SummaryForm::Text;
    DumpDate date;
    SlotNames names;
};

// The records of each file, one line each, in the format, with a date-time
// where a date is given and the carried slots under their names.
int showRecords(std::span<const std::string_view> files, DumpFormat format, const DumpDate& date,
                const SlotNames& names);

// Each file summed up (joined: the files read as one recording, in the
// order given).
int sumUpFiles(std::span<const std::string_view> files, const ShownAs& shown, bool joined);

// The file, or the files read as one recording, drawn into an SVG file at
// plotPath (and summed up, withSummary).
int drawFiles(std::span<const std::string_view> files, const std::string& plotPath, bool withSummary,
              const ShownAs& shown);
