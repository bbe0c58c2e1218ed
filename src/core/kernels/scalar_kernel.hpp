#pragma once

// The scalar kernel, the reference of the others: a line a byte at a time,
// each number by the scanner, as the reader takes it. Its pieces serve the
// other kernels too: a line that the vector readings refuse goes to its
// conversion, and every kernel takes its lines' samples with acceptLine.

#include "core/accepted_sample.hpp"
#include "core/attitude_record.hpp"
#include "core/kernels/line_kernel.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

// The seven numbers of a line, and room for an eighth that a kernel may form
// and drop.
inline constexpr std::size_t kColumns = 7;
using LineValues = std::array<double, 8>;

// Takes the sample of a line of the common form into the run as every road
// does: writes its record and widens the span; or, where its time is zero,
// the run drops it: then false, nothing written, and the line is left to
// the reader.
template <RecordForm form>
inline bool acceptLine(const LineValues& values, unsigned char* out, std::int32_t day, TimeSpan& span) {
    // column4 goes into no slot: left out, its value need not be formed.
    return acceptSample<form>({values[0], values[1], values[2], 0.0, values[4], values[5], values[6]}, day,
                              span, out);
}

// The scalar kernel's conversion, its records whole or over blank records.
template <RecordForm form>
KernelStop convertLinesScalar(const char* first, const char* last, unsigned char* out, std::size_t room,
                              std::int32_t day, TimeSpan& span);
extern template KernelStop convertLinesScalar<RecordForm::whole>(const char*, const char*, unsigned char*,
                                                                 std::size_t, std::int32_t, TimeSpan&);
extern template KernelStop convertLinesScalar<RecordForm::overBlank>(const char*, const char*, unsigned char*,
                                                                     std::size_t, std::int32_t, TimeSpan&);

// The scalar kernel's conversion over blank records that tells each line's
// ends (LineEnds) at ends, as offsets from base: a vector kernel hands it
// lines within its own call's text.
KernelStop convertLinesScalarTold(const char* first, const char* last, unsigned char* out, std::size_t room,
                                  std::int32_t day, TimeSpan& span, LineEnds* ends, const char* base);
