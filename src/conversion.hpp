#pragma once

#include "nav_reader.hpp"
#include "time_span.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Where the record bytes go. write takes all size bytes and returns 0, or
// the system error number when writing failed.
struct ByteSink {
    int (*write)(void* context, const unsigned char* data, std::size_t size);
    void* context;
};

// About 256 KiB, a whole number of records: large writes, and with the input
// buffer it stays within the processor's second-level cache.
inline constexpr std::size_t kDefaultOutputCapacity = std::size_t{1524} * 172;

// The output buffer: records are encoded straight into it and leave it in
// large writes.
struct RecordOutput {
    explicit RecordOutput(ByteSink byteSink, std::size_t bufferCapacity = kDefaultOutputCapacity);

    ByteSink sink;
    std::size_t capacity;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t used = 0;
    int writeError = 0; // the system error number of the failed write, else 0
};

// Hands the buffered bytes to the sink. False when that failed.
bool flush(RecordOutput& output);

// The day from the command line: leading white space, an optional sign and
// decimal digits; whatever follows is ignored, no digit gives 0, and digits
// beyond the signed 32-bit range saturate at its limits.
std::int32_t parseDay(std::string_view text);

enum class ConversionEnd {
    Completed,   // the input ended; every record is in the sink
    Malformed,   // a number could not be read: input.fault says which
    ReadFailed,  // input.fault says why
    WriteFailed, // output.writeError says why
};

struct ConversionResult {
    ConversionEnd end;
    std::uint64_t records; // records handed to the output
};

// The conversion loop: reads sample after sample, drops those whose time is
// zero, takes the others into the span and writes their records. Stops at the
// end of the input, at the first malformed number, read error or failed write;
// the records of the samples read before then are flushed (unless the
// failure was the write itself).
ConversionResult convert(NavInput& input, RecordOutput& output, std::int32_t day, TimeSpan& span);
