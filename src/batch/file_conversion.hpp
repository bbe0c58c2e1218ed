#pragma once

// The conversion of one navigation text by trelvo-batch: one pass of the
// checker over the text (the core's loop, watched), which writes the record
// of every whole sample of one line, the day DAY on each and one more after
// each midnight crossing, and reports what it left out. Pure on bytes: the
// program gives it a file, the tests memory. The records are trelvo's for
// the checker's cleaned parts, each converted with its day: for a text that
// trelvo-check calls ok, trelvo's own output.

#include "check/nav_check.hpp"
#include "core/byte_io.hpp"

#include <cstdint>

struct FileConversion {
    CheckReport report;        // the checker's; its writeError is the output's
    std::uint64_t written = 0; // records
    std::int32_t firstDay = 0;
    std::uint64_t days = 0; // days the records carry: the midnight crossings and one
};

FileConversion convertWholeSamples(ByteSource source, ByteSink output, std::int32_t day);
