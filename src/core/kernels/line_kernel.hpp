#pragma once

// The line kernel: the fast road of a conversion. It takes whole lines
// straight from the read buffer and turns each line of the common form
// (line_kernel.cpp states it) into its record in the output buffer; the
// first line of any other form is left to the reader, the careful road,
// which then hands back.

#include "time_span.hpp"

#include <cstddef>
#include <cstdint>

// The kernels: the portable scalar one, which is also the reference of the
// others, and two for x86-64 that classify a block of text at a time.
enum class LineKernel { Scalar, Sse2, Avx2 };

// Whether this host can run the kernel: the scalar one runs everywhere, SSE2
// on every x86-64, AVX2 where the processor and the system support it.
bool lineKernelRuns(LineKernel kernel);

// The kernel a run uses, asked once at its start: the fastest that this host
// runs. A build for the tests and the benchmark may force one instead (the
// CMake option TRELVO_LINE_KERNEL), where the host runs it.
LineKernel chosenLineKernel();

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
// ending with a line feed. The kernel reads nothing outside [first, last).
// The kernel must run on this host.
KernelStop convertCommonLines(LineKernel kernel, const char* first, const char* last, unsigned char* out,
                              std::size_t room, std::int32_t day, TimeSpan& span);
