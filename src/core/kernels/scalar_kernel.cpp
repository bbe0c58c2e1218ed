#include "scalar_kernel.hpp"

#include "decimal_to_double.hpp"

namespace {

// Reads the number of the common form at p and returns the byte after it, or
// nullptr when what stands at p is not one. Reads no further than the first
// byte that is neither a digit nor the number's first point.
const char* takePlainNumber(const char* p, double& value) {
    const bool negative = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    std::uint64_t significand = 0;
    std::ptrdiff_t digits = 0;
    std::ptrdiff_t integerDigits = -1; // until the point
    for (;; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit <= 9) {
            significand = significand * 10 + digit;
            ++digits;
        } else if (*p == '.' && integerDigits < 0) {
            integerDigits = digits;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 15 ||
        !decimalToDouble(significand, integerDigits < 0 ? 0 : integerDigits - digits, negative, value)) {
        return nullptr;
    }
    return p;
}

} // namespace

const char* takeCommonLine(const char* p, LineValues& values) {
    for (std::size_t column = 0; column < kColumns; ++column) {
        p = takePlainNumber(p, values[column]);
        if (p == nullptr) {
            return nullptr;
        }
        const bool separated = column + 1 < kColumns ? (*p == ' ' || *p == '\t') : *p == '\n';
        if (!separated) {
            return nullptr;
        }
        ++p;
    }
    return p;
}

KernelStop convertLinesScalar(const char* first, const char* last, unsigned char* out, std::size_t room,
                              std::int32_t day, TimeSpan& span) {
    TimeSpan bounds = span;
    const char* line = first;
    std::size_t records = 0;
    LineValues values;
    while (line != last && records < room) {
        const char* const next = takeCommonLine(line, values);
        if (next == nullptr || !writeLineRecord(values, out + records * kAttitudeRecordSize, day, bounds)) {
            break;
        }
        line = next;
        ++records;
    }
    span = bounds;
    return {line, records};
}

// The reference needs no feature and runs everywhere.
extern const LineKernel kScalarKernel{"scalar", "", &convertLinesScalar};
