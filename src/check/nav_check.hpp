#pragma once

// The checking of a navigation text (trelvo-check): one pass of the core's
// reader over the text, which tells what trelvo will make of it (the same
// reader, so the same verdict) and everything in it that departs from one
// whole sample per line; on the way, optionally, the cleaned text: every
// whole sample on a line of its own, each number's text as written, split
// at each midnight crossing. No file and no message here: a report, which
// the program words.

#include "cli/verdict.hpp"
#include "core/byte_io.hpp"
#include "core/kernels/line_kernel.hpp"
#include "core/nav_reader.hpp"
#include "time_line/time_line.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lines of one kind: how many, and the first few.
struct LineList {
    std::uint64_t count = 0;
    std::vector<std::uint64_t> lines; // at most kListedFindings

    // Inline but for the few lines listed: a text whose every line is of
    // one kind (an eighth column on each) adds a line to it each time.
    void add(std::uint64_t line) {
        if (lines.size() < kListedFindings) [[unlikely]] {
            list(line);
        }
        ++count;
    }
    std::uint64_t first() const { return lines.empty() ? 0 : lines.front(); }

private:
    void list(std::uint64_t line);
};

// A line that trelvo cannot read: where, why and its text, as trelvo's
// message words them.
struct BadLine {
    std::uint64_t line = 0;
    std::string reason; // "not a number: \"nan\""
};

// The time line of the whole samples, in microseconds of the day as their
// records carry them; after a midnight crossing the times go on past 24:00.
struct TimeLineReport {
    std::uint64_t times = 0; // samples with a time that is not zero
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t medianInterval = 0; // of the forward steps; 0 when there is none
    double rate = 0;                 // samples per second between the gaps
    std::uint64_t gaps = 0;          // forward steps longer than 1.5 x the median
    std::int64_t missing = 0;        // what the gaps hold beyond one median each
    std::int64_t longestGap = 0;
    std::uint64_t longestGapLine = 0; // the line after the longest gap
    LineList backward;                // steps back (not a midnight crossing): lines after them
    LineList repeated;                // times equal to the one before
    LineList midnight;                // crossings: the first line after each
};

struct CheckReport {
    // What trelvo does with the text.
    std::uint64_t records = 0; // the records it writes
    bool completes = true;     // else it stops at stopLine, for stopReason
    std::uint64_t stopLine = 0;
    std::string stopReason;
    std::string spanLine; // the line it prints when it completes, without its line feed

    int readError = 0; // the text could not be read to its end: the system's error number
    std::uint64_t readErrorLine = 0;
    int writeError = 0;                    // the cleaned text could not be written
    std::string failure;                   // with either error: the program's words for it
    std::string failedFile;                // the file at fault when it is not the text: the cleaned text's
    std::vector<std::string> cleanedFiles; // the parts of the cleaned text, as the program named them

    std::uint64_t samples = 0;      // whole samples: one line each, seven numbers or more
    std::uint64_t parts = 0;        // parts of the cleaned text (each midnight crossing starts one)
    std::vector<BadLine> malformed; // the first kListedFindings
    std::uint64_t malformedCount = 0;
    LineList headers;    // text before the first sample
    LineList comments;   // lines beginning with #, % or ;
    LineList multiLine;  // samples that trelvo reads from more than one line: their first lines
    LineList shortLines; // lines with fewer than seven numbers (left out)
    LineList longLines;  // lines with more than seven numbers (the first seven kept)
    LineList cutRests;   // lines longer than the reader takes after the seventh number
    LineList zeroTimes;  // samples whose time is zero, which trelvo drops
    // Samples at 00:00:00 that begin a new day: the first of its time line
    // and of the next day's part, and the one sample of a crossing that
    // trelvo drops (its time is zero). Not among zeroTimes.
    LineList midnightSamples;
    LineList uncopied;            // samples whose numbers are too long to copy
    std::uint64_t partialEnd = 0; // the first line of a sample that the end of the text cuts short
    std::uint64_t notText = 0;    // the first line holding a NUL or other control byte
    bool notTextStops = false;    // checking stopped there (a control byte where a number should be)
    TimeLineReport time;
};

// Where the cleaned text goes: part 0 first, and a new part after each
// midnight crossing. Each returns 0 or the error number.
struct CleanedSink {
    int (*startPart)(void* context, std::size_t part);
    int (*write)(void* context, std::string_view bytes);
    void* context;
};

// Where the records of the cleaned text's samples go, as trelvo writes them
// for each part (trelvo-batch): count records of part `part` (the midnight
// crossings before them), each of kAttitudeRecordSize bytes with day 0, valid
// for the call alone. A zero time, which trelvo drops, has none. Returns 0 or
// the error number.
struct RecordSink {
    int (*write)(void* context, std::size_t part, const unsigned char* records, std::size_t count);
    void* context;
};

// Reads the text to its end (or to a failed read) and reports on it. With a
// sink, writes the cleaned text to it; after a failed write it writes no more.
// With a record sink, the same for the records; a failed write there is the
// report's writeError too. The reader's buffer holds inputCapacity bytes
// (tests and fuzzers choose small ones; the report does not depend on it).
CheckReport checkNavText(ByteSource source, const CleanedSink* cleaned = nullptr,
                         const RecordSink* records = nullptr,
                         std::size_t inputCapacity = kDefaultInputCapacity);

// As checkNavText, with the line kernel given (nullptr: the reader alone) in
// place of the one this host chooses: for the fuzzer, which holds each
// kernel's report to the reader's, and the cost guard, which counts the
// checker with each kernel.
CheckReport checkNavTextWithKernel(ByteSource source, const LineKernel* kernel,
                                   const CleanedSink* cleaned = nullptr, const RecordSink* records = nullptr,
                                   std::size_t inputCapacity = kDefaultInputCapacity);
