#pragma once

// How trelvo-dump shows attitude records: as aligned columns, CSV or JSON
// lines. Pure formatting into memory; the program does the reading and
// writing.

#include "attitude_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DumpFormat { Table, Csv, Json };

// The time of day of the seconds and microseconds fields as
// [-]hh:mm:ss.ffffff, from their sum; hours beyond 23 and negative times are
// shown as they are.
std::string dumpTimeOfDay(std::int32_t seconds, std::int32_t microseconds);

// The shortest text that reads back to the same double, as std::to_chars
// gives it (found faster for common values); nan, inf and -inf as words.
std::string shortestDouble(double value);

// The slots (1 to 20) that the format leaves zero but that are not zero
// (bit for bit: a negative zero is not zero either).
std::vector<int> nonZeroReservedSlots(const AttitudeRecord& record);

// The most bytes that a header or a record's line can take, with this file
// name in its first column (an empty name: no file column).
std::size_t dumpLineCapacity(std::string_view file);

// Write the header line, or one record's line (its index in its file, the
// integer fields, the time of day and the five carried values in their
// shortest exact form), at out, which has dumpLineCapacity(file) bytes of
// room; return the end of what was written. The header has a file column
// when withFile is set; JSON has no header.
char* writeDumpHeader(char* out, DumpFormat format, bool withFile);
char* writeDumpLine(char* out, DumpFormat format, std::string_view file, std::uint64_t index,
                    const AttitudeRecord& record);

// The same, appended to a string.
void appendDumpHeader(std::string& out, DumpFormat format, bool withFile);
void appendDumpLine(std::string& out, DumpFormat format, std::string_view file, std::uint64_t index,
                    const AttitudeRecord& record);
