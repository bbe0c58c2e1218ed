#pragma once

// The conversion loop: navigation text from a NavInput to attitude records in
// an OutputBuffer, the span widened on the way. No file and no message here:
// the result says how the run ended, and the command words it.

#include "core/attitude_record.hpp"
#include "core/byte_io.hpp"
#include "core/nav_reader.hpp"
#include "core/time_span.hpp"

#include <cstddef>
#include <cstdint>

// About 1 MiB, a whole number of records. A file system takes a share of its
// work per write call, not per byte: four times fewer writes than with
// 256 KiB cut a tenth of a run's processor time to a file.
inline constexpr std::size_t kDefaultOutputCapacity = std::size_t{6096} * kAttitudeRecordSize;

enum class ConversionOutcome {
    Completed,   // the input ended; every record is in the sink
    Malformed,   // a number could not be read: the input's fault says which and where
    ReadFailed,  // reading the input failed: the input's fault says where and why
    WriteFailed, // writing the output failed, for writeError
};

// How a conversion ended, with all that a message about it needs.
struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Completed;
    std::uint64_t records = 0; // records handed to the output
    ReadFault inputFault;      // Malformed, ReadFailed: what stopped the reader, and where
    int writeError = 0;        // WriteFailed: the error number
};

// The conversion loop: reads sample after sample, drops those whose time is
// zero, takes the others into the span and writes their records. Stops at the
// end of the input, at the first malformed number, read error or failed write;
// the records of the samples read before then are flushed (unless the
// failure was the write itself). Whole lines of the common form go through
// the line kernel that this host runs best, ahead of the reader; the rest
// go through the reader. Both give the same records. The loop itself is
// conversion_loop.hpp, where a client may watch it with an observer.
ConversionResult convert(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span);
