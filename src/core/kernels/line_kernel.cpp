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
// x86-64 kernels index the spaces, tabs and line feeds of a chunk of text, 64
// bytes at a time; each line then finds its seven numbers in the index
// without a scan. They read the numbers of a batch of lines, then write the
// batch's records. A line that they refuse goes to the scalar reference
// before the kernel stops, so every kernel takes the same lines.

#include "attitude_record.hpp"
#include "nav_sample.hpp"
#include "powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>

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
    // Below 2^53: as a signed integer it converts without a test of its top bit.
    const double magnitude =
        static_cast<double>(static_cast<std::int64_t>(significand)) / kExactPowersOfTen[fractionDigits];
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                 (static_cast<std::uint64_t>(negative) << 63));
}

// The seven numbers of a line, and room for an eighth that the AVX2 kernel
// forms and drops.
constexpr std::size_t kColumns = 7;
using LineValues = std::array<double, 8>;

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

#if TRELVO_X86_KERNELS

// The x86-64 kernels.
//
// Each number comes from one 16-byte load. Its shape, the place of its point
// and its length, says from a table whether it is of the common form and how
// to read it. Its digits make a 15-digit integer X, the digits first and
// zeros after them: X = w * 10^(15 - digits), so w / 10^f is
// X / 10^(15 - integer digits), both exact doubles, one division, the same
// correctly rounded value. SSE2 (which every x86-64 has) weighs each digit by
// its place and sums pairs, fours and eights; AVX2 shuffles the digits to
// the front first, reads two numbers at a time and divides four at a time.

#define TRELVO_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// A chunk is indexed, then its lines are read: small enough that its bytes
// stay in the first-level cache from the one pass to the other. The first
// chunk of a call is smaller, and each next one twice as large: where lines
// of other forms come often, the index of a chunk is mostly wasted.
constexpr std::size_t kChunkSize = 4096;
constexpr std::size_t kFirstChunkSize = 256;
constexpr std::size_t kBlockSize = 64;
// The index takes a group of offsets at a time and may write this many
// beyond the last.
constexpr std::size_t kIndexSlack = 8;
// A number's bytes after its sign are read with one load of this size.
constexpr std::ptrdiff_t kNumberLoad = 16;

// Appends base + i to the index for each bit i set in bits, in order, and
// returns the new count. A group of eight at a time with no branch per bit:
// past the last bit the group writes offsets beyond the block, which the
// count leaves out.
inline std::size_t appendOffsets(std::uint32_t* index, std::size_t count, std::uint32_t base,
                                 std::uint64_t bits) {
    const auto found = static_cast<std::size_t>(std::popcount(bits));
    std::uint32_t* at = index + count;
    for (std::size_t group = 0; group < found; group += 8) {
        for (int i = 0; i < 8; ++i) {
            at[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
            // Without this the compiler branches out of the group where the
            // bits run out, a branch that goes wrong about once a block.
            asm("" : "+r"(bits));
        }
        at += 8;
    }
    return count + found;
}

// A body's shape: its length, and the place of its first point, which is the
// length itself where it has none. Every length from kLongBody on is one
// shape, never of the common form.
struct alignas(32) BodyShape {
    std::array<std::uint8_t, 16> pack; // a shuffle: the digits to the front, the point left out
    std::array<double, 2> divisors;    // +10^(15 - integer digits) and its negative;
                                       // NaN where the body is not of the common form
};

constexpr unsigned kLongBody = 17;
constexpr std::size_t kShapeSide = kLongBody + 1; // places and lengths

constexpr auto kBodyShapes = [] {
    std::array<BodyShape, kShapeSide * kShapeSide> shapes{};
    for (unsigned place = 0; place <= kLongBody; ++place) {
        for (unsigned length = 0; length <= kLongBody; ++length) {
            BodyShape& shape = shapes[place * kShapeSide + length];
            const unsigned digits = length - (place < length ? 1 : 0);
            if (length > 16 || place > length || digits < 1 || digits > 15) {
                shape.divisors = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::quiet_NaN()};
                continue;
            }
            shape.divisors = {kExactPowersOfTen[15 - place], -kExactPowersOfTen[15 - place]};
            for (unsigned byte = 0; byte < 16; ++byte) {
                shape.pack[byte] =
                    byte >= digits ? 0x80 : static_cast<std::uint8_t>(byte + (byte >= place ? 1 : 0));
            }
        }
    }
    return shapes;
}();

// The shape of a body of this length whose bytes are points where
// pointBits has bits; bits from the length on, points of the numbers after
// it, do not count. The place is the first point or the length, whichever
// comes first; a second point is left for the digits to refuse.
struct ShapeKey {
    unsigned place;
    unsigned length; // at most kLongBody

    std::size_t index() const { return place * kShapeSide + length; }
};

inline ShapeKey shapeKey(unsigned length, unsigned pointBits) {
    const unsigned clamped = std::min(length, kLongBody);
    return {static_cast<unsigned>(std::countr_zero(pointBits | (1u << clamped))), clamped};
}

// What a number's first byte says of its sign, from a table rather than by
// comparisons: the length of the sign (0 or 1), and which of a shape's
// divisors to take (1, the negative one, for a minus).
struct Sign {
    unsigned length;
    unsigned divisor;
};

constexpr auto kSignBytes = [] {
    std::array<std::uint8_t, 256> signs{};
    signs['+'] = 1;
    signs['-'] = 3;
    return signs;
}();

inline Sign signOf(const char* start) {
    const unsigned sign = kSignBytes[static_cast<unsigned char>(*start)];
    return {sign & 1, sign >> 1};
}

// Lines read at a time before their records are written: the two loops each
// run without waiting on the other.
constexpr std::size_t kBatchLines = 32;

// Reads the numbers of line number lineNumber of the chunk, the line that
// ends at the seventh of its entries in the index; false when the line is
// not of the common form (as far as the vector kernel sees).
template <class Isa>
inline bool takeIndexedLine(const char* chunk, const std::uint32_t* index, std::size_t lineNumber,
                            LineValues& values) {
    const std::uint32_t* const ends = index + kColumns * lineNumber;
    const char* const start = lineNumber == 0 ? chunk : chunk + ends[-1] + 1;
    // Space and tab have bit 1 clear, the line feed has it set.
    unsigned separators = 0;
    for (std::size_t column = 0; column + 1 < kColumns; ++column) {
        separators |= static_cast<unsigned char>(chunk[ends[column]]);
    }
    const unsigned faults =
        Isa::takeLine(start, chunk, ends, values) | (separators & 2) | (chunk[ends[6]] != '\n' ? 1 : 0);
    return faults == 0;
}

// The lines of [first, last), a chunk at a time in three passes: index the
// spaces, tabs and line feeds; read the numbers of a batch of lines; write
// their records. The first line goes to the scalar reference, so that a call
// on a line of another form costs no more than that line. So does a line
// that the vector reading refuses; and near last, where a block or a
// number's load would pass it, the scalar kernel takes the rest.
template <class Isa>
inline KernelStop convertIndexedLines(const char* first, const char* last, unsigned char* out,
                                      std::size_t room, std::int32_t day, TimeSpan& span) {
    const KernelStop head = convertLinesScalar(first, last, out, std::min<std::size_t>(room, 1), day, span);
    if (head.records == 0) {
        return head;
    }
    TimeSpan bounds = span;
    const char* line = head.stop;
    std::size_t records = head.records;
    std::array<std::uint32_t, kChunkSize + kIndexSlack> index; // offsets in the chunk of its separators
    std::array<LineValues, kBatchLines> batch;
    const auto stopAt = [&](const char* stop) {
        span = bounds;
        return KernelStop{stop, records};
    };
    std::size_t chunkSize = kFirstChunkSize;
    while (records < room) {
        const char* const chunk = line;
        const std::size_t size =
            std::min(chunkSize, static_cast<std::size_t>(last - chunk) / kBlockSize * kBlockSize);
        chunkSize = std::min(2 * chunkSize, kChunkSize);
        std::size_t entries = 0;
        for (std::size_t block = 0; block < size; block += kBlockSize) {
            entries = appendOffsets(index.data(), entries, static_cast<std::uint32_t>(block),
                                    Isa::separatorBits(chunk + block));
        }
        // A line of the common form takes seven entries: six spaces or tabs,
        // then its line feed. Its numbers' loads must not pass last.
        const auto loadLimit =
            static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(last - chunk - kNumberLoad, 0));
        std::size_t lines = std::min(entries / kColumns, room - records);
        while (lines > 0 && index[kColumns * lines - 1] > loadLimit) {
            --lines;
        }
        if (lines == 0) {
            break;
        }
        for (std::size_t done = 0; done < lines;) {
            const std::size_t count = std::min(lines - done, kBatchLines);
            std::size_t taken = 0;
            while (taken < count && takeIndexedLine<Isa>(chunk, index.data(), done + taken, batch[taken])) {
                ++taken;
            }
            for (std::size_t i = 0; i < taken; ++i) {
                if (!writeLineRecord(batch[i], out + records * kAttitudeRecordSize, day, bounds)) {
                    return stopAt(line);
                }
                line = chunk + index[kColumns * (done + i) + 6] + 1;
                ++records;
            }
            done += taken;
            if (taken < count) {
                LineValues values;
                const char* const next = takeCommonLine(line, values);
                if (next == nullptr ||
                    !writeLineRecord(values, out + records * kAttitudeRecordSize, day, bounds)) {
                    return stopAt(line);
                }
                line = next;
                ++records;
                ++done;
            }
        }
    }
    span = bounds;
    const KernelStop rest =
        convertLinesScalar(line, last, out + records * kAttitudeRecordSize, room - records, day, span);
    return {rest.stop, records + rest.records};
}

// SSE2, which has no byte shuffle: one number at a time, its digits read
// where they stand, each with the weight of its place.
struct PlaceWeights {
    std::array<std::int16_t, 16> pairs;  // of each byte: a digit 1 or 10, the point and bytes after none
    std::array<std::int16_t, 8> fours;   // of each pair: 1, 10 or 100
    std::array<std::int16_t, 8> eights;  // of each four: 1 to 10000
    std::array<std::uint64_t, 2> scales; // of the two eights, to the packed integer
};

constexpr auto kPlaceWeights = [] {
    // The weight of a place whose exponent is that above the least of its
    // group: none where there is no digit.
    const auto weight = [&](int exponent, int least) {
        return static_cast<std::int16_t>(
            exponent < 0 ? 0 : kIntegerPowersOfTen[static_cast<std::size_t>(exponent - least)]);
    };
    // The least exponent of a group, -1 for none.
    const auto least = [](int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
    std::array<PlaceWeights, kShapeSide * kShapeSide> all{};
    for (unsigned point = 0; point <= kLongBody; ++point) {
        for (unsigned length = 0; length <= 16; ++length) {
            const unsigned digits = length - (point < length ? 1 : 0);
            if (point > length || digits < 1 || digits > 15) {
                continue;
            }
            // Each digit's exponent in the packed integer, w * 10^(15 - digits).
            std::array<int, 16> exponents{};
            exponents.fill(-1);
            int after = 15 - static_cast<int>(digits);
            for (unsigned place = length; place-- > 0;) {
                if (place != point) {
                    exponents[place] = after++;
                }
            }
            PlaceWeights& weights = all[point * kShapeSide + length];
            std::array<int, 8> pairLeast{};
            for (std::size_t j = 0; j < 8; ++j) {
                pairLeast[j] = least(exponents[2 * j], exponents[2 * j + 1]);
                weights.pairs[2 * j] = weight(exponents[2 * j], pairLeast[j]);
                weights.pairs[2 * j + 1] = weight(exponents[2 * j + 1], pairLeast[j]);
            }
            std::array<int, 4> fourLeast{};
            for (std::size_t k = 0; k < 4; ++k) {
                fourLeast[k] = least(pairLeast[2 * k], pairLeast[2 * k + 1]);
                weights.fours[2 * k] = weight(pairLeast[2 * k], fourLeast[k]);
                weights.fours[2 * k + 1] = weight(pairLeast[2 * k + 1], fourLeast[k]);
            }
            for (std::size_t m = 0; m < 2; ++m) {
                const int eightLeast = least(fourLeast[2 * m], fourLeast[2 * m + 1]);
                weights.eights[2 * m] = weight(fourLeast[2 * m], eightLeast);
                weights.eights[2 * m + 1] = weight(fourLeast[2 * m + 1], eightLeast);
                weights.scales[m] =
                    eightLeast < 0 ? 0 : kIntegerPowersOfTen[static_cast<std::size_t>(eightLeast)];
            }
        }
    }
    return all;
}();

struct Sse2Isa {
    // The spaces, tabs and line feeds of 64 bytes: bit i for byte i.
    static std::uint64_t separatorBits(const char* block) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            const __m128i separator = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
            bits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(separator))} << (16 * i);
        }
        return bits;
    }

    static __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

    // Reads the seven numbers of the line that starts at line and whose
    // numbers end at chunk + ends[0 to 6]; faults where one is not of the
    // common form.
    static unsigned takeLine(const char* line, const char* chunk, const std::uint32_t* ends,
                             LineValues& values) {
        unsigned faults = 0;
        const char* start = line;
        for (std::size_t column = 0; column < kColumns; ++column) {
            const char* const end = chunk + ends[column];
            const Sign sign = signOf(start);
            const char* const body = start + sign.length;
            const auto length = static_cast<unsigned>(end - body);
            const __m128i bytes = load(body);
            const __m128i digitValues = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
            const auto digitBits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digitValues, _mm_set1_epi8(9)), digitValues)));
            const auto pointBits =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
            const ShapeKey key = shapeKey(length, pointBits);
            const std::size_t shape = key.index();
            // Every byte of the body a digit but the first point.
            const unsigned within = (1u << key.length) - 1;
            faults |= ((digitBits | (1u << key.place)) & within) ^ within;
            const PlaceWeights& weights = kPlaceWeights[shape];
            // Pairs, fours, eights, then the packed integer.
            const __m128i zero = _mm_setzero_si128();
            const __m128i pairs = _mm_packs_epi32(
                _mm_madd_epi16(_mm_unpacklo_epi8(digitValues, zero), load(weights.pairs.data())),
                _mm_madd_epi16(_mm_unpackhi_epi8(digitValues, zero), load(weights.pairs.data() + 8)));
            const __m128i fours = _mm_madd_epi16(pairs, load(weights.fours.data()));
            const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), load(weights.eights.data()));
            const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
            const auto x = static_cast<std::int64_t>((both & 0xFFFF'FFFFu) * weights.scales[0] +
                                                     (both >> 32) * weights.scales[1]);
            values[column] = static_cast<double>(x) / kBodyShapes[shape].divisors[sign.divisor];
            start = end + 1;
        }
        // A shape that is not of the common form gave NaN, and so does the
        // sum of the line's values, which are below 10^15 otherwise.
        double sum = 0.0;
        for (std::size_t column = 0; column < kColumns; ++column) {
            sum += values[column];
        }
        return faults | (sum != sum ? 1u : 0u);
    }
};

// AVX2: two numbers at a time, one in each half of the vector, then the
// seven values together.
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

    TRELVO_AVX2 static __m256i loadPair(const void* low, const void* high) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
            _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
    }

    // Numbers a and b, a in the low half: the two eight-digit parts of each
    // packed integer in the low 32-bit lanes of its half, and its divisor.
    // The packed digit values go into largest: any byte of a body that is
    // not a digit, but for its first point, makes one of them above 9.
    TRELVO_AVX2 static __m256i takePair(const char* startA, const char* endA, const char* startB,
                                        const char* endB, const double*& divisorA, const double*& divisorB,
                                        __m256i& largest) {
        const Sign signA = signOf(startA);
        const Sign signB = signOf(startB);
        const char* const bodyA = startA + signA.length;
        const char* const bodyB = startB + signB.length;
        const __m256i bytes = loadPair(bodyA, bodyB);
        const auto pointBits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.'))));
        const BodyShape& shapeA = shapeOf(bodyA, endA, pointBits & 0xFFFF, signA, divisorA);
        const BodyShape& shapeB = shapeOf(bodyB, endB, pointBits >> 16, signB, divisorB);
        const __m256i packed = _mm256_shuffle_epi8(_mm256_sub_epi8(bytes, _mm256_set1_epi8('0')),
                                                   loadPair(shapeA.pack.data(), shapeB.pack.data()));
        return partsOf(packed, largest);
    }

    // Number a alone, read as the pair of a and a zero.
    TRELVO_AVX2 static __m256i takeOne(const char* start, const char* end, const double*& divisor,
                                       __m256i& largest) {
        const Sign sign = signOf(start);
        const char* const body = start + sign.length;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body));
        const auto pointBits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
        const BodyShape& shape = shapeOf(body, end, pointBits, sign, divisor);
        const __m256i packed = _mm256_zextsi128_si256(
            _mm_shuffle_epi8(_mm_sub_epi8(bytes, _mm_set1_epi8('0')),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(shape.pack.data()))));
        return partsOf(packed, largest);
    }

    // The shape of the body from body to end whose bytes are points where
    // pointBits has bits, and the divisor that its sign takes.
    TRELVO_AVX2 static const BodyShape& shapeOf(const char* body, const char* end, unsigned pointBits,
                                                Sign sign, const double*& divisor) {
        const BodyShape& shape = kBodyShapes[shapeKey(static_cast<unsigned>(end - body), pointBits).index()];
        divisor = &shape.divisors[sign.divisor];
        return shape;
    }

    // The packed digits of two numbers, one in each half, as the two
    // eight-digit parts of each packed integer in the low 32-bit lanes of
    // its half. The packed bytes also go into largest.
    TRELVO_AVX2 static __m256i partsOf(__m256i packed, __m256i& largest) {
        largest = _mm256_max_epu8(largest, packed);
        // Pairs, fours, eights; the sixteenth value is zero.
        const __m256i pairs = _mm256_maddubs_epi16(
            packed, _mm256_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 1, 0, 10, 1, 10, 1, 10,
                                     1, 10, 1, 10, 1, 10, 1, 10, 1, 1, 0));
        const __m256i fours = _mm256_madd_epi16(
            pairs, _mm256_setr_epi16(100, 1, 100, 1, 100, 1, 10, 1, 100, 1, 100, 1, 100, 1, 10, 1));
        return _mm256_madd_epi16(
            _mm256_packs_epi32(fours, fours),
            _mm256_setr_epi16(10000, 1, 1000, 1, 0, 0, 0, 0, 10000, 1, 1000, 1, 0, 0, 0, 0));
    }

    // Reads the seven numbers of the line that starts at line and whose
    // numbers end at chunk + ends[0 to 6]; faults where one is not of the
    // common form. The seventh is read alone, with a zero as an eighth.
    TRELVO_AVX2 static unsigned takeLine(const char* line, const char* chunk, const std::uint32_t* ends,
                                         LineValues& values) {
        __m256i largest = _mm256_setzero_si256();
        std::array<const double*, 8> divisors;
        __m256i parts[4]; // std::array would drop the vectors' alignment
        const char* start = line;
#pragma GCC unroll 3
        for (std::size_t pair = 0; pair < 3; ++pair) {
            const char* const endA = chunk + ends[2 * pair];
            const char* const endB = chunk + ends[2 * pair + 1];
            parts[pair] =
                takePair(start, endA, endA + 1, endB, divisors[2 * pair], divisors[2 * pair + 1], largest);
            start = endB + 1;
        }
        parts[3] = takeOne(start, chunk + ends[6], divisors[6], largest);
        divisors[7] = divisors[6];
        // The first and the last parts of numbers 0 to 3, and of 4 to 7.
        const __m256i x = _mm256_unpacklo_epi64(parts[0], parts[2]); // 0 4 | 1 5
        const __m256i y = _mm256_unpacklo_epi64(parts[1], parts[3]); // 2 6 | 3 7
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        const __m256i low = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi32(x, y), order);
        const __m256i high = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi32(x, y), order);
        // Each packed integer is below 10^15, exact as a double, and so are
        // the product and the sum that form it.
        const __m256d scale = _mm256_set1_pd(1e7);
        const __m256d lowIntegers =
            _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(low)), scale),
                          _mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)));
        const __m256d highIntegers =
            _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(high)), scale),
                          _mm256_cvtepi32_pd(_mm256_extracti128_si256(high, 1)));
        const __m256d lowValues = _mm256_div_pd(
            lowIntegers, _mm256_setr_pd(*divisors[0], *divisors[1], *divisors[2], *divisors[3]));
        const __m256d highValues = _mm256_div_pd(
            highIntegers, _mm256_setr_pd(*divisors[4], *divisors[5], *divisors[6], *divisors[7]));
        _mm256_storeu_pd(values.data(), lowValues);
        _mm256_storeu_pd(values.data() + 4, highValues);
        // A body with another byte than its digits and first point gave a
        // value above 9; a shape that is not of the common form gave NaN.
        const auto digits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(largest, _mm256_set1_epi8(9)), largest)));
        return ~digits |
               static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(lowValues, highValues, _CMP_UNORD_Q)));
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

LineKernel chosenLineKernel() {
#ifdef TRELVO_FORCED_LINE_KERNEL
    if (lineKernelRuns(LineKernel::TRELVO_FORCED_LINE_KERNEL)) {
        return LineKernel::TRELVO_FORCED_LINE_KERNEL;
    }
#endif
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
