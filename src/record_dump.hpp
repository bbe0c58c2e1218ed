#pragma once

// How trelvo-dump shows attitude records: as aligned columns, CSV or JSON
// lines. Pure formatting; the program does the reading and writing.

#include "attitude_record.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DumpFormat { Table, Csv, Json };

// The time of day of the seconds and microseconds fields as
// [-]hh:mm:ss.ffffff, from their sum; hours beyond 23 and negative times are
// shown as they are.
std::string dumpTimeOfDay(std::int32_t seconds, std::int32_t microseconds);
void appendTimeOfDay(std::string& text, std::int32_t seconds, std::int32_t microseconds);

// The slots (1 to 20) that the format leaves zero but that are not zero
// (bit for bit: a negative zero is not zero either).
std::vector<int> nonZeroReservedSlots(const AttitudeRecord& record);

// The header line; with a file column when more than one file is shown.
void appendDumpHeader(std::string& out, DumpFormat format, bool withFile);

// One record's line: its index in its file, the integer fields, the time of
// day and the five carried values in their shortest exact form.
void appendDumpLine(std::string& out, DumpFormat format, std::string_view file, std::uint64_t index,
                    const AttitudeRecord& record);
