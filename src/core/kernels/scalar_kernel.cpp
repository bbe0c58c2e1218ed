#include "core/kernels/scalar_kernel.hpp"

#include "core/nav_reader.hpp"
#include "core/number/decimal_to_double.hpp"
#include "core/number/scan_number.hpp"
#include "core/white_space.hpp"

namespace {

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) {
        ++p;
    }
    return p;
}

// Reads the number at p by the scanner and returns the byte after it, or
// nullptr where the reader would not take it by the scanner either. Reads
// no further than the first byte that cannot continue it, which a line feed
// never does.
const char* takeLineNumber(const char* p, double& value) {
    const ScannedNumber number = scanNumber(p);
    if (!number.hasDigit || number.digits > kScannedDigits ||
        !decimalToDouble(number.significand, number.power, number.negative, value)) {
        return nullptr;
    }
    return number.end;
}

} // namespace

const char* takeCommonLine(const char* p, LineValues& values) {
    p = skipBlanks(p);
    for (std::size_t column = 0; column < kColumns; ++column) {
        p = takeLineNumber(p, values[column]);
        if (p == nullptr) {
            return nullptr;
        }
        if (column + 1 < kColumns) {
            if (!isBlank(*p)) {
                return nullptr;
            }
            p = skipBlanks(p);
        }
    }
    // The rest of the line, which the reader throws away: its line feed
    // must come within the reader's limit.
    for (const char* const rest = p; *p != '\n'; ++p) {
        if (static_cast<std::size_t>(p - rest) + 1 == kRestOfLineLimit) {
            return nullptr;
        }
    }
    return p + 1;
}

template <RecordForm form>
KernelStop convertLinesScalar(const char* first, const char* last, unsigned char* out, std::size_t room,
                              std::int32_t day, TimeSpan& span) {
    TimeSpan bounds = span;
    const char* line = first;
    std::size_t records = 0;
    LineValues values;
    while (line != last && records < room) {
        const char* const next = takeCommonLine(line, values);
        if (next == nullptr || !acceptLine<form>(values, out + records * kAttitudeRecordSize, day, bounds)) {
            break;
        }
        line = next;
        ++records;
    }
    span = bounds;
    return {line, records};
}

template KernelStop convertLinesScalar<RecordForm::whole>(const char*, const char*, unsigned char*,
                                                          std::size_t, std::int32_t, TimeSpan&);
template KernelStop convertLinesScalar<RecordForm::overBlank>(const char*, const char*, unsigned char*,
                                                              std::size_t, std::int32_t, TimeSpan&);

// The reference needs no feature and runs everywhere.
extern const LineKernel kScalarKernel{"scalar", "", &convertLinesScalar<RecordForm::whole>,
                                      &convertLinesScalar<RecordForm::overBlank>};
