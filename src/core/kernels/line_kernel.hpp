#pragma once

// The line kernels: the fast road of a conversion. A kernel takes whole
// lines straight from the read buffer and turns each line of the common
// form into its record in the output buffer; the first line of any other
// form is left to the reader, the careful road, which then hands back.
//
// The common form of a line, the one every kernel converts: seven numbers
// with a run of spaces and tabs between each two, spaces and tabs before the
// first, at most kLineTrailingBlanks after the seventh, then the line feed.
// A number is an optional sign, then digits with at most one decimal point
// among or around them, of which at most kLineSignificantDigits count (the
// zeros before the first other digit do not), then optionally an exponent:
// "e" or "E", an optional sign and 1 to kLineExponentDigits digits. Its value,
// by the one number path (decimal_to_double.hpp), is zero or a normal double:
// a number out of range or at the subnormal edge is the careful road's. The
// time, the first number, is not zero (the run drops such a line, and the
// careful road decides that). For a line of this form the careful reader
// gives a complete sample of the same values, by the same number path, and
// consumes the line feed, so the record is the same whichever road, and
// whichever kernel, the line takes.
//
// The vector kernels read the plain lines of the form at full speed: one
// space or tab between each two numbers, none at either end, at most 15
// digits and no exponent; and the spaced lines, the same numbers in aligned
// columns: runs of spaces and tabs before and between them, as long as one
// 16-byte load finds the number after each (up to 15 blanks before the
// first, 16 between two), none after. A kernel may also read the wide
// lines: spaced as the plain ones, numbers of up to kLineSignificantDigits
// digits (leading zeros count here) with an exponent or none. Each other line
// of the form they hand to the scalar reference.
// The folder: scalar_kernel.* is the reference, which every host runs and
// which the others hand a line to when they refuse it; indexed_lines.hpp is
// the driver that the vector kernels share, and states what it asks of them;
// each kernel_<instruction set>.cpp is one kernel, with the features it is
// compiled for stated once, which the host check reads too; line_kernels.cpp
// holds the one list of kernels, in order of preference.

#include "core/time_span.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The limits of the common form.
inline constexpr unsigned kLineSignificantDigits = 19;
inline constexpr unsigned kLineExponentDigits = 4;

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

struct LineKernel {
    std::string_view name;     // as the build option TRELVO_LINE_KERNEL and the tools name it
    std::string_view features; // the instruction-set features it needs, comma-separated; none for ""
    ConvertLines* convert;     // nullptr where this build has no such kernel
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

// The kernel's conversion, which must run on this host.
KernelStop convertCommonLines(const LineKernel& kernel, const char* first, const char* last,
                              unsigned char* out, std::size_t room, std::int32_t day, TimeSpan& span);
