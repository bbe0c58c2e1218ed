#include "line_kernel.hpp"

// The common form of a line, the one the kernels convert: seven numbers with
// one space or tab between each two and the line feed straight after the
// seventh; no white space before the first, no rest of line. A number is an
// optional sign, then 1 to 15 digits with at most one decimal point among or
// around them; no exponent. The time, the first number, is not zero (the run
// drops such a line, and the careful road decides that).
//
// Its value: the digits as an integer w, divided by 10^f when f digits follow
// the point. w < 10^15 < 2^53 and 10^f are exact doubles, so the one division
// rounds correctly and gives the double that the careful reader gives, sign
// included ("-0" is -0). For a line of this form the careful reader gives a
// complete sample of the same values and consumes the line feed, so the
// record is the same whichever road the line takes.
//
// The kernels: the scalar reference reads a line a byte at a time. The
// x86-64 kernels first index the spaces, tabs and line feeds of a chunk of
// text, 64 bytes at a time; every line then finds its seven numbers in the
// index without a scan, and each number is read from one 16-byte load: with
// SSE2 (which every x86-64 has) its digits become an integer eight at a time
// in a general register, with AVX2 they are shuffled into place and
// multiplied out in the vector unit.

#include "attitude_record.hpp"
#include "nav_sample.hpp"
#include "powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#if defined(__x86_64__) && defined(__GNUC__)
#define TRELVO_X86_KERNELS 1
#include <immintrin.h>
#else
#define TRELVO_X86_KERNELS 0
#endif

namespace {

// The value of a number of the common form: its digits as an integer, the
// count of digits after its point (0 to 15) and its sign.
inline double plainValue(std::uint64_t significand, unsigned fractionDigits, bool negative) {
    const double magnitude = static_cast<double>(significand) / kExactPowersOfTen[fractionDigits];
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                 (static_cast<std::uint64_t>(negative) << 63));
}

// The seven numbers of a line.
using LineValues = std::array<double, 7>;

// Writes the record of a line of the common form and takes its time into the
// span; false, and nothing written, when its time is zero.
inline bool writeLineRecord(const LineValues& values, unsigned char* out, std::int32_t day, TimeSpan& span) {
    if (values[0] == 0.0) {
        return false;
    }
    // column4 goes into no slot: left out, its value need not be formed.
    const NavSample sample{values[0], values[1], values[2], 0.0, values[4], values[5], values[6]};
    include(span, sample.time);
    writeAttitudeRecord(out, day, sample);
    return true;
}

// The scalar reference.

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
    if (digits == 0 || digits > 15) {
        return nullptr;
    }
    value = plainValue(significand, integerDigits < 0 ? 0 : static_cast<unsigned>(digits - integerDigits),
                       negative);
    return p;
}

// Reads the line of the common form at p and returns the start of the next
// line, or nullptr when the line is not of that form. Reads no further than
// the line's line feed.
const char* takeCommonLine(const char* p, LineValues& values) {
    for (std::size_t column = 0; column < values.size(); ++column) {
        p = takePlainNumber(p, values[column]);
        if (p == nullptr) {
            return nullptr;
        }
        const bool separated = column + 1 < values.size() ? (*p == ' ' || *p == '\t') : *p == '\n';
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

#if TRELVO_X86_KERNELS

// The x86-64 kernels.

#define TRELVO_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// A chunk is indexed, then its lines are read: small enough that its bytes
// stay in the first-level cache from the one pass to the other.
constexpr std::size_t kChunkSize = 4096;
constexpr std::size_t kBlockSize = 64;
// The index takes a group of offsets at a time and may write this many
// beyond the last.
constexpr std::size_t kIndexSlack = 8;
// A number's bytes after its sign are read with one load of this size.
constexpr std::ptrdiff_t kNumberLoad = 16;

// Appends base + i to the index for each bit i set in bits, in order, and
// returns the new count. A group of eight at a time with no branch per bit.
inline std::size_t appendOffsets(std::uint32_t* index, std::size_t count, std::uint32_t base,
                                 std::uint64_t bits) {
    const std::size_t total = count + static_cast<std::size_t>(std::popcount(bits));
    std::uint32_t* at = index + count;
    while (bits != 0) {
        for (int i = 0; i < 8; ++i) {
            *at++ = base + static_cast<std::uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
    }
    return total;
}

// What a number's body (the number without its sign) is made of, by its
// length (0 to 31 bytes) and the place of its point (16 for none).
struct BodyShape {
    std::array<std::uint8_t, 16> shuffle; // the digits into the last bytes, the point left out
    double divisor;                       // 10 to the count of digits after the point
    std::uint8_t digits;
    std::uint8_t integerDigits; // before the point
    std::uint8_t fault;         // no digit or more than 15: not of the common form
};

constexpr std::size_t kShapeLengths = 32;
constexpr unsigned kNoPoint = 16;

constexpr auto kBodyShapes = [] {
    std::array<BodyShape, (kNoPoint + 1) * kShapeLengths> shapes{};
    for (unsigned point = 0; point <= kNoPoint; ++point) {
        for (unsigned length = 0; length < kShapeLengths; ++length) {
            BodyShape& shape = shapes[point * kShapeLengths + length];
            const bool hasPoint = point != kNoPoint;
            const unsigned digits = length - (hasPoint ? 1 : 0);
            const unsigned integerDigits = hasPoint ? point : length;
            shape.fault =
                length <= 16 && (!hasPoint || point < length) && digits >= 1 && digits <= 15 ? 0 : 1;
            if (shape.fault != 0) {
                continue;
            }
            shape.digits = static_cast<std::uint8_t>(digits);
            shape.integerDigits = static_cast<std::uint8_t>(integerDigits);
            shape.divisor = kExactPowersOfTen[digits - integerDigits];
            for (unsigned byte = 0; byte < 16; ++byte) {
                const unsigned digit = byte + digits - 16; // wraps below the digits
                shape.shuffle[byte] =
                    digit >= digits ? 0x80
                                    : static_cast<std::uint8_t>(digit + (digit >= integerDigits ? 1 : 0));
            }
        }
    }
    return shapes;
}();

// The number of the common form in [start, end): the sign, then the body
// from one load. Each way in which it is not of that form sets bits in
// faults; the number is then meaningless. Reads [start, body + 16).
template <class Isa> inline double takeNumber(const char* start, const char* end, unsigned& faults) {
    const char c = *start;
    const char* const body = start + ((c == '-' || c == '+') ? 1 : 0);
    const auto length = static_cast<unsigned>(end - body);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const auto digitBits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
    const auto pointBits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    // The body holds digits and at most one point; beyond 16 bytes its
    // shape says so, beyond 31 its length.
    const unsigned within = Isa::lowBits(length);
    const unsigned point = pointBits & within;
    faults |= (((digitBits | point) & within) ^ within) | (point & (point - 1)) | (length >> 5);
    const auto pointPlace = static_cast<unsigned>(std::countr_zero(point | (1u << kNoPoint)));
    const BodyShape& shape = kBodyShapes[pointPlace * kShapeLengths + (length & (kShapeLengths - 1))];
    faults |= shape.fault;
    const double magnitude = static_cast<double>(Isa::digitsValue(values, shape)) / shape.divisor;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | (std::uint64_t{c == '-'} << 63));
}

// The lines of [first, last) through the index of a chunk at a time; what is
// left near last, where a chunk of whole blocks or a number's load would pass
// it, goes to the scalar kernel.
template <class Isa>
inline KernelStop convertIndexedLines(const char* first, const char* last, unsigned char* out,
                                      std::size_t room, std::int32_t day, TimeSpan& span) {
    TimeSpan bounds = span;
    const char* line = first;
    std::size_t records = 0;
    std::array<std::uint32_t, kChunkSize + kIndexSlack> index; // offsets in the chunk of its separators
    for (;;) {
        const char* const chunk = line;
        const std::size_t size =
            std::min(kChunkSize, static_cast<std::size_t>(last - chunk) / kBlockSize * kBlockSize);
        std::size_t entries = 0;
        for (std::size_t block = 0; block < size; block += kBlockSize) {
            entries = appendOffsets(index.data(), entries, static_cast<std::uint32_t>(block),
                                    Isa::separatorBits(chunk + block));
        }
        // A line of the common form takes seven entries: six spaces or tabs,
        // then its line feed. Its numbers' loads must not pass last.
        const std::size_t lines = std::min(entries / 7, room - records);
        const auto loadLimit =
            static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(last - chunk - kNumberLoad, 0));
        for (std::size_t entry = 0; entry < 7 * lines && index[entry + 6] <= loadLimit; entry += 7) {
            const char* const lineFeed = chunk + index[entry + 6];
            unsigned faults = 0;
            unsigned separators = 0; // the bytes after the first six numbers
            LineValues values;
            const char* start = line;
#pragma GCC unroll 7
            for (std::size_t column = 0; column < values.size(); ++column) {
                const char* const end = chunk + index[entry + column];
                values[column] = takeNumber<Isa>(start, end, faults);
                separators |= column + 1 < values.size() ? static_cast<unsigned char>(*end) : 0u;
                start = end + 1;
            }
            // Space and tab have bit 1 clear, the line feed has it set.
            faults |= (separators & 2) | (*lineFeed != '\n' ? 1 : 0);
            if (faults != 0 || !writeLineRecord(values, out + records * kAttitudeRecordSize, day, bounds)) {
                span = bounds;
                return {line, records};
            }
            line = lineFeed + 1;
            ++records;
        }
        if (records == room) {
            span = bounds;
            return {line, records};
        }
        if (line == chunk) {
            break; // no whole line in the chunk
        }
    }
    span = bounds;
    const KernelStop rest =
        convertLinesScalar(line, last, out + records * kAttitudeRecordSize, room - records, day, span);
    return {rest.stop, records + rest.records};
}

// The number formed by the first count (0 to 8) digits of a word of digit
// values, the first in the lowest byte.
inline std::uint64_t leadingDigitsValue(std::uint64_t word, unsigned count) {
    const unsigned half = 32 - 4 * count; // two half shifts: count 0 shifts by 64 and gives 0
    std::uint64_t v = (word << half) << half;
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
            (((v >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
           32;
}

constexpr std::array<std::uint64_t, 9> kPowersOfTenUpTo8 = {1,      10,      100,      1000,     10000,
                                                            100000, 1000000, 10000000, 100000000};

struct Sse2Isa {
    // The spaces, tabs and line feeds of 64 bytes: bit i for byte i.
    static std::uint64_t separatorBits(const char* block) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            const __m128i separator = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
            bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(separator))} << (16 * i);
        }
        return bits;
    }

    // Bits 0 to count - 1 (count below 32).
    static unsigned lowBits(unsigned count) { return (1u << (count & 31)) - 1; }

    // The digits of a body of this shape as an integer, from its 16 digit
    // values: squeeze the point out, then eight digits at a time.
    static std::uint64_t digitsValue(__m128i values, const BodyShape& shape) {
        auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(values));
        auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(values, values)));
        // The bytes after the point move down one place; without a point
        // this moves only bytes after the digits.
        const unsigned integerDigits = shape.integerDigits;
        if (integerDigits < 8) {
            const std::uint64_t keep = (std::uint64_t{1} << (8 * integerDigits)) - 1;
            low = (low & keep) | ((low >> 8) & ~keep) | (high << 56);
            high >>= 8;
        } else {
            const std::uint64_t keep = (std::uint64_t{1} << (8 * (integerDigits - 8))) - 1;
            high = (high & keep) | ((high >> 8) & ~keep);
        }
        const unsigned digits = shape.digits;
        const unsigned head = std::min(digits, 8u);
        return leadingDigitsValue(low, head) * kPowersOfTenUpTo8[digits - head] +
               leadingDigitsValue(high, digits - head);
    }
};

struct Avx2Isa {
    TRELVO_AVX2 static std::uint64_t separatorBits(const char* block) {
        // A byte is a separator when it equals the entry of its low four bits:
        // space at 0, tab at 9, line feed at 10. Bytes from 0x80 up give 0.
        const __m256i table =
            _mm256_setr_epi8(' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, -1, -1, -1, -1, ' ', -1, -1,
                             -1, -1, -1, -1, -1, -1, '\t', '\n', -1, -1, -1, -1, -1);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const auto lowBits = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(low, _mm256_shuffle_epi8(table, low))));
        const auto highBits = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, _mm256_shuffle_epi8(table, high))));
        return (std::uint64_t{highBits} << 32) | lowBits;
    }

    TRELVO_AVX2 static unsigned lowBits(unsigned count) { return _bzhi_u32(~0u, count); }

    // The digits shuffled into the last bytes, then pairs, fours and eights:
    // 10 a + b at each step up.
    TRELVO_AVX2 static std::uint64_t digitsValue(__m128i values, const BodyShape& shape) {
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(shape.shuffle.data()));
        const __m128i digits = _mm_shuffle_epi8(values, shuffle);
        const __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
        const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
        const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
        return (both & 0xFFFFFFFFu) * 100000000 + (both >> 32);
    }
};

__attribute__((flatten)) KernelStop convertLinesSse2(const char* first, const char* last, unsigned char* out,
                                                     std::size_t room, std::int32_t day, TimeSpan& span) {
    return convertIndexedLines<Sse2Isa>(first, last, out, room, day, span);
}

TRELVO_AVX2 __attribute__((flatten)) KernelStop convertLinesAvx2(const char* first, const char* last,
                                                                 unsigned char* out, std::size_t room,
                                                                 std::int32_t day, TimeSpan& span) {
    return convertIndexedLines<Avx2Isa>(first, last, out, room, day, span);
}

#endif

} // namespace

bool lineKernelRuns(LineKernel kernel) {
    switch (kernel) {
    case LineKernel::Scalar:
        return true;
    case LineKernel::Sse2:
        return TRELVO_X86_KERNELS != 0;
    case LineKernel::Avx2:
#if TRELVO_X86_KERNELS
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
        return false;
#endif
    }
    return false;
}

LineKernel fastestLineKernel() {
    for (const LineKernel kernel : {LineKernel::Avx2, LineKernel::Sse2}) {
        if (lineKernelRuns(kernel)) {
            return kernel;
        }
    }
    return LineKernel::Scalar;
}

KernelStop convertCommonLines(LineKernel kernel, const char* first, const char* last, unsigned char* out,
                              std::size_t room, std::int32_t day, TimeSpan& span) {
    assert(first <= last && (first == last || last[-1] == '\n'));
    assert(lineKernelRuns(kernel));
    switch (kernel) {
#if TRELVO_X86_KERNELS
    case LineKernel::Sse2:
        return convertLinesSse2(first, last, out, room, day, span);
    case LineKernel::Avx2:
        return convertLinesAvx2(first, last, out, room, day, span);
#endif
    default:
        return convertLinesScalar(first, last, out, room, day, span);
    }
}
