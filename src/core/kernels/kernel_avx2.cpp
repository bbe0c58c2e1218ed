// The AVX2 kernel: the digits of two numbers shuffled to the front at a
// time, one in each half of the vector, then the seven values divided four
// at a time.

#include "core/kernels/indexed_lines.hpp"

// What the kernel is compiled for, and what the host must have to run it.
#define TRELVO_AVX2_FEATURES "avx2,bmi,bmi2,popcnt"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRELVO_AVX2_TARGET __attribute__((target(TRELVO_AVX2_FEATURES)))

namespace {

struct Avx2Isa {
    TRELVO_AVX2_TARGET static std::uint64_t separatorBits(const char* block) {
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

    // The first byte from p on that is not a space or a tab; p + 16 where
    // the 16 bytes from p are all blanks.
    TRELVO_AVX2_TARGET static const char* afterBlanks(const char* p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
        return p + std::countr_zero(~blanks);
    }

    TRELVO_AVX2_TARGET static __m256i loadPair(const void* low, const void* high) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
            _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
    }

    // Numbers a and b, a in the low half: the two eight-digit parts of each
    // packed integer in the low 32-bit lanes of its half, and its divisor.
    // The packed digit values go into largest: any byte of a body that is
    // not a digit, but for its first point, makes one of them above 9.
    TRELVO_AVX2_TARGET static __m256i takePair(const char* startA, const char* endA, const char* startB,
                                               const char* endB, const double*& divisorA,
                                               const double*& divisorB, __m256i& largest) {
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
    TRELVO_AVX2_TARGET static __m256i takeOne(const char* start, const char* end, const double*& divisor,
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
    TRELVO_AVX2_TARGET static const BodyShape& shapeOf(const char* body, const char* end, unsigned pointBits,
                                                       Sign sign, const double*& divisor) {
        const BodyShape& shape = kBodyShapes[shapeKey(static_cast<unsigned>(end - body), pointBits).index()];
        divisor = &shape.divisors[sign.divisor];
        return shape;
    }

    // The packed digits of two numbers, one in each half, as the two
    // eight-digit parts of each packed integer in the low 32-bit lanes of
    // its half. The packed bytes also go into largest.
    TRELVO_AVX2_TARGET static __m256i partsOf(__m256i packed, __m256i& largest) {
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
    // numbers end at chunk + ends[0 to 6], each after its run of blanks
    // where spaced; faults where one is not of the plain form. The seventh is
    // read alone, with a zero as an eighth.
    template <bool spaced>
    TRELVO_AVX2_TARGET static unsigned takeLine(const char* line, const char* chunk,
                                                const std::uint32_t* ends, LineValues& values) {
        __m256i largest = _mm256_setzero_si256();
        std::array<const double*, 8> divisors;
        __m256i parts[4]; // std::array would drop the vectors' alignment
        const char* start = line;
#pragma GCC unroll 3
        for (std::size_t pair = 0; pair < 3; ++pair) {
            const char* const startA = spaced ? afterBlanks(start) : start;
            const char* const endA = chunk + ends[2 * pair];
            const char* const startB = spaced ? afterBlanks(endA + 1) : endA + 1;
            const char* const endB = chunk + ends[2 * pair + 1];
            parts[pair] =
                takePair(startA, endA, startB, endB, divisors[2 * pair], divisors[2 * pair + 1], largest);
            start = endB + 1;
        }
        parts[3] = takeOne(spaced ? afterBlanks(start) : start, chunk + ends[6], divisors[6], largest);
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
        // value above 9; a shape that is not of the plain form gave NaN.
        const auto digits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(largest, _mm256_set1_epi8(9)), largest)));
        return ~digits |
               static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(lowValues, highValues, _CMP_UNORD_Q)));
    }
};

template <RecordForm form>
TRELVO_AVX2_TARGET __attribute__((flatten)) KernelStop convertLinesAvx2(const char* first, const char* last,
                                                                        unsigned char* out, std::size_t room,
                                                                        std::int32_t day, TimeSpan& span) {
    return convertIndexedLines<Avx2Isa, form>(first, last, out, room, day, span);
}

TRELVO_AVX2_TARGET __attribute__((flatten)) KernelStop
convertToldLinesAvx2(const char* first, const char* last, unsigned char* out, std::size_t room,
                     std::int32_t day, TimeSpan& span, LineEnds* ends) {
    return convertIndexedLines<Avx2Isa, RecordForm::overBlank, true>(first, last, out, room, day, span, ends);
}

} // namespace

extern const LineKernel kAvx2Kernel{"avx2", TRELVO_AVX2_FEATURES, &convertLinesAvx2<RecordForm::whole>,
                                    &convertLinesAvx2<RecordForm::overBlank>, &convertToldLinesAvx2};

#else

// No such kernel on other processors.
extern const LineKernel kAvx2Kernel{"avx2", TRELVO_AVX2_FEATURES, nullptr, nullptr, nullptr};

#endif
