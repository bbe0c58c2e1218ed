#pragma once

// The line kernels: whole lines straight from the reader's buffer into
// records, ahead of the reader. A kernel turns each line of the common form
// into its record in the output buffer; the first line of any other form it
// leaves to the reader, which takes that one sample and hands back.
//
// The common form of a line, the one every kernel converts: seven numbers
// with a run of spaces and tabs between each two, spaces and tabs before the
// first, then a rest of the line before its line feed, shorter than
// kRestOfLineLimit, which the reader throws away (nothing, blanks, an eighth
// column). Each number is one the scanner (core/number/scan_number.hpp)
// reads to at most kScannedDigits significant digits and decimalToDouble
// decides: zero or a normal double; a number out of range or at the
// subnormal edge is the reader's. The time, the first number, is not zero
// (the run drops such a sample, and the reader decides that). For a line of
// this form the reader gives a complete sample of the same values, by the
// same scanner and number path, and consumes the line feed, so the record is
// the same whichever road, and whichever kernel, the line takes.
//
// The vector kernel reads the plain lines of the form at full speed: one
// space or tab between each two numbers, none before the first, at most 15
// digits and no exponent; and the spaced lines, the same numbers in aligned
// columns: runs of spaces and tabs before and between them, as long as one
// 16-byte load finds the number after each (up to 15 blanks before the
// first, 16 between two). A plain line of longer numbers (17 digits,
// exponents) among them its long reading takes, one number to a vector, up
// to 19 digits and an exponent of up to three, each value from
// decimalToDouble as the scalar kernel's. After the seventh number any of
// them may have a rest of single-blank-separated columns. Each other line of
// the form, and a run of long lines, it hands to the scalar reference.
// The folder: scalar_kernel.* is the reference, which every host runs and
// which the vector kernel hands a line to when it refuses it;
// indexed_lines.hpp is the driver of a vector kernel, and states what it
// asks of it; each kernel_<instruction set>.cpp is one kernel, with the
// features it is compiled for stated once, which the host check reads too;
// line_kernels.cpp holds the one list of kernels, in order of preference.

#include "core/attitude_record.hpp"
#include "core/time_span.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// How far a kernel got: stop is the start of the first line it did not
// convert (last when it converted every line), and each converted line gave
// one record.
struct KernelStop {
    const char* stop;
    std::size_t records;
};

// Converts the lines from first on: for each line of the common form, writes
// its record with the day at out (kAttitudeRecordSize bytes each, room
// records at most) and takes its time into the span. Stops before the first
// line that is not of the common form, when room records are written, or at
// last.
//
// first is the start of a line and [first, last) holds whole lines: empty, or
// ending with a line feed. A kernel reads nothing outside [first, last): the
// caller owes it no readable byte beyond last.
using ConvertLines = KernelStop(const char* first, const char* last, unsigned char* out, std::size_t room,
                                std::int32_t day, TimeSpan& span);

// Where a converted line's parts end, for a client that looks at each line
// a kernel took (trelvo-check), as offsets from the call's first byte: the
// kernel found both on its way, so the client need not search the line for
// them again.
struct LineEnds {
    std::uint32_t numbers; // just after the seventh number: the rest of the line starts here
    std::uint32_t feed;    // the line feed; the rest is empty where numbers == feed
};

// The conversion over blank records that also tells the ends of each line
// it converted, the i-th line's at ends[i] (room of them).
using ConvertToldLines = KernelStop(const char* first, const char* last, unsigned char* out, std::size_t room,
                                    std::int32_t day, TimeSpan& span, LineEnds* ends);

struct LineKernel {
    std::string_view name;     // as the build option TRELVO_LINE_KERNEL and the tools name it
    std::string_view features; // the instruction-set features it needs, comma-separated; none for ""
    ConvertLines* convert;     // nullptr where this build has no such kernel
    // The same conversion where each of the room records at out holds a
    // blank record of the day already (blankRecord): only each sample's
    // fields are written. A run's output buffer lays the blanks once per
    // place (OutputBuffer::blankRoom).
    ConvertLines* convertOverBlank;
    // The same over blank records, telling each line's ends; a run without
    // an observer never takes it, so it costs that run nothing.
    ConvertToldLines* convertOverBlankTold;
};

// Every kernel, the fastest first and the scalar reference last.
std::span<const LineKernel* const> lineKernels();

// The kernel of that name, or nullptr.
const LineKernel* lineKernelNamed(std::string_view name);

// Whether this host can run the kernel: this build has it, and the
// processor and the system support each of its features.
bool lineKernelRuns(const LineKernel& kernel);

// The kernel a run uses, asked once at its start: the first of the list that
// this host runs. A build for the tests and the benchmark may force one
// instead (the CMake option TRELVO_LINE_KERNEL), where the host runs it, or
// none at all (the name "none": nullptr, the reader alone).
const LineKernel* chosenLineKernel();

// The kernel's conversion, which must run on this host; over blank records
// where form says so.
KernelStop convertCommonLines(const LineKernel& kernel, const char* first, const char* last,
                              unsigned char* out, std::size_t room, std::int32_t day, TimeSpan& span,
                              RecordForm form = RecordForm::whole);

// The kernel's conversion over blank records, telling each line's ends
// (ends: room of them); first to last may hold no more than 4 GiB.
KernelStop convertCommonLinesTold(const LineKernel& kernel, const char* first, const char* last,
                                  unsigned char* out, std::size_t room, std::int32_t day, TimeSpan& span,
                                  LineEnds* ends);
