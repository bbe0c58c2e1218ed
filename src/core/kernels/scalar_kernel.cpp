#include "core/kernels/scalar_kernel.hpp"

#include "core/decimal_to_double.hpp"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) {
        ++p;
    }
    return p;
}

// Takes the run of digits at p into significand, count the number of them,
// and returns the byte after it. Zeros before the first other digit count
// too and add nothing: the significand is exact while the number has at most
// kLineSignificantDigits significant digits, each prefix being below it.
const char* takeDigits(const char* p, std::uint64_t& significand, std::size_t& count) {
    for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
        significand = significand * 10 + digit;
        ++count;
    }
    return p;
}

// The zeros of the number from body to end before its first other digit.
std::size_t leadingZeros(const char* body, const char* end) {
    std::size_t zeros = 0;
    for (; body != end && (*body == '0' || *body == '.'); ++body) {
        zeros += *body == '0' ? 1 : 0;
    }
    return zeros;
}

// Reads the number of the line form at p and returns the byte after it, or
// nullptr when what stands at p is not one. Reads no further than the first
// byte that cannot continue it, which a line feed never does.
const char* takeLineNumber(const char* p, double& value) {
    const bool negative = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    const char* const body = p;
    std::uint64_t significand = 0;
    std::size_t digits = 0;
    p = takeDigits(p, significand, digits);
    std::int64_t scale = 0; // the power of ten of the last digit
    if (*p == '.') {
        const std::size_t integerDigits = digits;
        p = takeDigits(p + 1, significand, digits);
        scale = -static_cast<std::int64_t>(digits - integerDigits);
    }
    if (digits == 0) {
        return nullptr;
    }
    // Only a number of more digits than that may have too many significant
    // ones, and then its significand may have wrapped.
    if (digits > kLineSignificantDigits && digits - leadingZeros(body, p) > kLineSignificantDigits) {
        return nullptr;
    }
    if ((*p | 0x20) == 'e') {
        const char* e = p + 1;
        const bool negativeExponent = *e == '-';
        e += (*e == '-' || *e == '+') ? 1 : 0;
        std::int64_t exponent = 0;
        unsigned exponentDigits = 0;
        for (unsigned digit; (digit = static_cast<unsigned char>(*e) - unsigned{'0'}) <= 9; ++e) {
            if (++exponentDigits > kLineExponentDigits) {
                return nullptr;
            }
            exponent = exponent * 10 + digit;
        }
        if (exponentDigits == 0) {
            return nullptr; // a marker that no digit follows: the careful road's
        }
        scale += negativeExponent ? -exponent : exponent;
        p = e;
    }
    return decimalToDouble(significand, scale, negative, value) ? p : nullptr;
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
    const char* const end = skipBlanks(p);
    if (*end != '\n' || end - p > kLineTrailingBlanks) {
        return nullptr;
    }
    return end + 1;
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
