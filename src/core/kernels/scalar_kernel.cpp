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
// never does. Inlined into each reading of a line, as it was when there was
// one: called apart, it cost the scalar kernel 4 % more instructions.
[[gnu::always_inline]] inline const char* takeLineNumber(const char* p, const char* last, double& value) {
    const ScannedNumber number = scanNumber(p, last);
    if (!number.hasDigit || number.digits > kScannedDigits ||
        !decimalToDouble(number.significand, number.power, number.negative, value)) {
        return nullptr;
    }
    return number.end;
}

// Reads the line of the common form at p and returns the start of the next
// line, or nullptr when the line is not of that form; where told, also
// where its seventh number ends (a conversion alone finds none). Reads no
// further than the line's line feed. Called, not inlined: inlined into the
// conversion that tells the ends, it lost registers to it (trelvo-check's
// 17-digit lines 34 instructions more a line).
template <bool told>
[[gnu::noinline]] const char* takeLine(const char* p, const char* last, LineValues& values,
                                       [[maybe_unused]] const char** numbersEnd) {
    p = skipBlanks(p);
    for (std::size_t column = 0; column < kColumns; ++column) {
        p = takeLineNumber(p, last, values[column]);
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
    if constexpr (told) {
        *numbersEnd = p;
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

// The conversion, telling each line's ends where told.
template <RecordForm form, bool told>
KernelStop convertScalar(const char* first, const char* last, unsigned char* out, std::size_t room,
                         std::int32_t day, TimeSpan& span, [[maybe_unused]] LineEnds* ends,
                         [[maybe_unused]] const char* base) {
    TimeSpan bounds = span;
    const char* line = first;
    std::size_t records = 0;
    LineValues values;
    while (line != last && records < room) {
        [[maybe_unused]] const char* numbersEnd = nullptr;
        const char* const next = takeLine<told>(line, last, values, &numbersEnd);
        if (next == nullptr || !acceptLine<form>(values, out + records * kAttitudeRecordSize, day, bounds)) {
            break;
        }
        if constexpr (told) {
            ends[records] = {static_cast<std::uint32_t>(numbersEnd - base),
                             static_cast<std::uint32_t>(next - 1 - base)};
        }
        line = next;
        ++records;
    }
    span = bounds;
    return {line, records};
}

KernelStop convertToldLinesScalar(const char* first, const char* last, unsigned char* out, std::size_t room,
                                  std::int32_t day, TimeSpan& span, LineEnds* ends) {
    return convertScalar<RecordForm::overBlank, true>(first, last, out, room, day, span, ends, first);
}

} // namespace

template <RecordForm form>
KernelStop convertLinesScalar(const char* first, const char* last, unsigned char* out, std::size_t room,
                              std::int32_t day, TimeSpan& span) {
    return convertScalar<form, false>(first, last, out, room, day, span, nullptr, first);
}

template KernelStop convertLinesScalar<RecordForm::whole>(const char*, const char*, unsigned char*,
                                                          std::size_t, std::int32_t, TimeSpan&);
template KernelStop convertLinesScalar<RecordForm::overBlank>(const char*, const char*, unsigned char*,
                                                              std::size_t, std::int32_t, TimeSpan&);

KernelStop convertLinesScalarTold(const char* first, const char* last, unsigned char* out, std::size_t room,
                                  std::int32_t day, TimeSpan& span, LineEnds* ends, const char* base) {
    return convertScalar<RecordForm::overBlank, true>(first, last, out, room, day, span, ends, base);
}

// The reference needs no feature and runs everywhere.
extern const LineKernel kScalarKernel{"scalar", "", &convertLinesScalar<RecordForm::whole>,
                                      &convertLinesScalar<RecordForm::overBlank>, &convertToldLinesScalar};
