// The AVX2 kernel: the digits of two numbers shuffled to the front at a
// time, one in each half of the vector, then the seven values divided four
// at a time.

#include "core/kernels/indexed_lines.hpp"
#include "core/number/decimal_to_double.hpp"
#include "core/number/scan_number.hpp"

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
        const BodyShape& shapeA = shapeOf(bodyA, endA, pointBits, signA, divisorA);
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

    // The shape of the body from body to end whose bytes from the first on
    // are points where pointBits has bits, and the divisor that its sign
    // takes. A body's place is the count of trailing zeros of its point bits
    // (tzcnt itself: for std::countr_zero the compiler adds a branch for no
    // point at all).
    TRELVO_AVX2_TARGET static const BodyShape& shapeOf(const char* body, const char* end, unsigned pointBits,
                                                       Sign sign, const double*& divisor) {
        const BodyShape& shape =
            bodyShape(std::min(static_cast<unsigned>(end - body), kLongBody), _tzcnt_u32(pointBits));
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

    // The seven numbers of a plain line, whose entries in the index are
    // ends[-1] (the line feed before it) to ends[6], as takeLine reads them.
    // Each number starts after the entry before its own, so the places of
    // all seven are found at once, in a vector: their lengths (none may be
    // longer than kLongBody bytes, sign and all, so that their bodies'
    // shapes need no clamp), their separators and their first bytes (a
    // gather each), and from those their signs and bodies. A minus is kept
    // as the sign bit of its divisor.
    TRELVO_AVX2_TARGET static unsigned takePlainLine(const char* chunk, const std::uint32_t* ends,
                                                     LineValues& values) {
        const __m256i sevenLanes = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0);
        const __m256i after = _mm256_maskload_epi32(reinterpret_cast<const int*>(ends), sevenLanes);
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends - 1));
        // Each number's entry less the one before: its length and one (the
        // entries rise). The lane after the seventh, read as zero, gives
        // less than nothing.
        const __m256i tooLong =
            _mm256_cmpgt_epi32(_mm256_sub_epi32(after, before), _mm256_set1_epi32(kLongBody + 1));
        // The first six separators (the first byte of four from each, which
        // a number's load of the line would read too): a line feed has bit 1
        // set, a space and a tab not.
        const __m256i separators =
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(chunk), after,
                                        _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0), 1);
        const auto faults = static_cast<unsigned>(_mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_or_si256(tooLong, _mm256_slli_epi32(separators, 30)))));
        if (faults != 0) {
            return faults;
        }
        // Each number's first byte, the first of four (as above); the line
        // feed before the chunk, at -1, wraps to 0. (The lane after the
        // seventh is not read.)
        const __m256i starts = _mm256_sub_epi32(before, sevenLanes);
        const __m256i firsts = _mm256_slli_epi32(
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(chunk), starts,
                                        sevenLanes, 1),
            24);
        const __m256i minus = _mm256_cmpeq_epi32(firsts, _mm256_set1_epi32(std::int32_t{'-'} << 24));
        const __m256i withSign =
            _mm256_or_si256(minus, _mm256_cmpeq_epi32(firsts, _mm256_set1_epi32(std::int32_t{'+'} << 24)));
        alignas(32) std::array<std::uint32_t, 8> bodies;  // in the chunk
        alignas(32) std::array<std::uint32_t, 8> lengths; // of the bodies
        _mm256_store_si256(reinterpret_cast<__m256i*>(bodies.data()), _mm256_sub_epi32(starts, withSign));
        _mm256_store_si256(reinterpret_cast<__m256i*>(lengths.data()),
                           _mm256_add_epi32(_mm256_sub_epi32(after, starts), withSign));
        // A body's place as shapeOf finds it.
        const __m256i point = _mm256_set1_epi8('.');
        const __m256i zero = _mm256_set1_epi8('0');
        __m256i largest = _mm256_setzero_si256();
        __m256i parts[4]; // std::array would drop the vectors' alignment
        __m128d divisors[4];
#pragma GCC unroll 3
        for (std::size_t pair = 0; pair < 3; ++pair) {
            const __m256i bytes = loadPair(chunk + bodies[2 * pair], chunk + bodies[2 * pair + 1]);
            const auto pointBits =
                static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, point)));
            const BodyShape& shapeA = bodyShape(lengths[2 * pair], _tzcnt_u32(pointBits));
            const BodyShape& shapeB = bodyShape(lengths[2 * pair + 1], _tzcnt_u32(pointBits >> 16));
            divisors[pair] = _mm_loadh_pd(_mm_load_sd(shapeA.divisors.data()), shapeB.divisors.data());
            parts[pair] = partsOf(_mm256_shuffle_epi8(_mm256_sub_epi8(bytes, zero),
                                                      loadPair(shapeA.pack.data(), shapeB.pack.data())),
                                  largest);
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + bodies[6]));
        const BodyShape& shape =
            bodyShape(lengths[6], _tzcnt_u32(static_cast<unsigned>(_mm_movemask_epi8(
                                      _mm_cmpeq_epi8(bytes, _mm256_castsi256_si128(point))))));
        divisors[3] = _mm_load1_pd(shape.divisors.data());
        parts[3] = partsOf(_mm256_zextsi128_si256(_mm_shuffle_epi8(
                               _mm_sub_epi8(bytes, _mm256_castsi256_si128(zero)),
                               _mm_load_si128(reinterpret_cast<const __m128i*>(shape.pack.data())))),
                           largest);
        // A minus's lane is all ones: its top bit is the sign bit of a double.
        const __m256d lowSigns =
            _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(minus)), 63));
        const __m256d highSigns = _mm256_castsi256_pd(
            _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(minus, 1)), 63));
        return finishLine(parts, _mm256_xor_pd(_mm256_set_m128d(divisors[1], divisors[0]), lowSigns),
                          _mm256_xor_pd(_mm256_set_m128d(divisors[3], divisors[2]), highSigns), largest,
                          values);
    }

    // The seven numbers of a line as takePlainLine finds them, each right
    // after the entry before its own, of up to 19 digits and with an
    // exponent or none (17 digits and exponents, which the plain reading
    // refuses): one number to a vector, its value by decimalToDouble. Not
    // zero where a separator is a line feed, or a number starts with a blank
    // or is not of that form. Called, not inlined: the readings' loops keep
    // their registers (inlined, the plain and aligned lines took 6 and 28
    // instructions more).
    [[gnu::noinline, gnu::flatten]] TRELVO_AVX2_TARGET static unsigned
    takeLongLine(const char* chunk, const std::uint32_t* ends, LineValues& values) {
        // A line feed among the separators, or a number that starts with a
        // blank (aligned columns, the spaced reading's): refused before any
        // number is read.
        unsigned faults = 0;
#pragma GCC unroll 7
        for (std::size_t column = 0; column < kColumns; ++column) {
            faults |= (column + 1 < kColumns ? static_cast<unsigned char>(chunk[ends[column]]) & 2u : 0u) |
                      (isBlank(chunk[ends[static_cast<std::ptrdiff_t>(column) - 1] + 1]) ? 1u : 0u);
        }
        if (faults != 0) {
            return faults;
        }
        for (std::size_t column = 0; column < kColumns; ++column) {
            faults |= takeLongNumber(
                chunk + static_cast<std::uint32_t>(ends[static_cast<std::ptrdiff_t>(column) - 1] + 1),
                chunk + ends[column], values[column]);
        }
        return faults;
    }

    // The number from start to end (a separator), its 32 bytes after the
    // sign read at once: its value into value, or not zero.
    TRELVO_AVX2_TARGET static unsigned takeLongNumber(const char* start, const char* end, double& value) {
        const Sign sign = signOf(start);
        const char* const body = start + sign.length;
        const auto length = static_cast<unsigned>(end - body);
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(body));
        const __m256i digits = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
        const auto digitBits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits)));
        const auto pointBits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.'))));
        const auto markerBits = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('e'))));
        // The digits and the point before the exponent's marker; 32 where
        // there is no point.
        const unsigned mantissa = std::min(_tzcnt_u32(markerBits), length);
        const unsigned place = _tzcnt_u32(pointBits);
        const unsigned count =
            mantissa - (place < mantissa ? 1 : 0); // digits, zeros before the first counted
        const unsigned integerDigits = std::min(place, mantissa);
        const unsigned mantissaBits = _bzhi_u32(~0u, mantissa);
        unsigned faults = (length > 31 ? 1 : 0) | (count - 1 > kScannedDigits - 1 ? 1 : 0) |
                          (((digitBits | _blsi_u32(pointBits)) & mantissaBits) != mantissaBits ? 1 : 0);
        std::int64_t exponent = 0;
        if (mantissa < length) {
            // The marker, a sign or none, then up to three digits (none, as
            // in "2e", is the exponent 0 to the scanner too).
            const char exponentSign = body[mantissa + 1];
            const unsigned from = mantissa + 1 + (exponentSign == '-' || exponentSign == '+' ? 1 : 0);
            const unsigned exponentBits = _bzhi_u32(~0u, length) & ~_bzhi_u32(~0u, from);
            faults |= (length - from > 3 ? 1 : 0) | ((digitBits & exponentBits) != exponentBits ? 1 : 0);
            for (const char* p = body + from; p < body + length && faults == 0; ++p) {
                exponent = exponent * 10 + (*p - '0');
            }
            exponent = exponentSign == '-' ? -exponent : exponent;
        }
        if (faults != 0) {
            return faults;
        }
        // The digits one byte up where they come before the point (all of
        // them without one), so that they stand at bytes 1 to count with
        // nothing between: X, their integer as if 19 digits long, is below
        // 10^19, and the number is X * 10^(integerDigits - 19).
        const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                              18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        const __m256i up = _mm256_alignr_epi8(digits, _mm256_permute2x128_si256(digits, digits, 0x08), 15);
        const __m256i moved = _mm256_blendv_epi8(
            digits, up, _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(place + 1)), iota));
        const __m256i packed =
            _mm256_and_si256(moved, _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(count + 1)), iota));
        // Pairs, fours (bytes 16 to 19 the fifth), eights (bytes 0 to 7 and
        // 8 to 15 the first two).
        const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(packed, _mm256_set1_epi16(0x010A)),
                                                _mm256_set1_epi32(0x00010064));
        const __m256i eights =
            _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
        const auto firstEights =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(eights)));
        const std::uint64_t integer =
            (firstEights & 0xFFFFFFFF) * 1'000'000'000'000 + (firstEights >> 32) * 10'000 +
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(fours, 1)));
        return decimalToDouble(integer, static_cast<std::int64_t>(integerDigits) - 19 + exponent,
                               sign.divisor != 0, value)
                   ? 0
                   : 1;
    }

    // The seven numbers of the line that starts at line and whose numbers
    // end at chunk + ends[0 to 6], each after its run of blanks, as takeLine
    // reads them.
    TRELVO_AVX2_TARGET static unsigned takeSpacedLine(const char* line, const char* chunk,
                                                      const std::uint32_t* ends, LineValues& values) {
        __m256i largest = _mm256_setzero_si256();
        std::array<const double*, 8> divisors;
        __m256i parts[4]; // std::array would drop the vectors' alignment
        const char* start = line;
#pragma GCC unroll 3
        for (std::size_t pair = 0; pair < 3; ++pair) {
            const char* const startA = afterBlanks(start);
            const char* const endA = chunk + ends[2 * pair];
            const char* const startB = afterBlanks(endA + 1);
            const char* const endB = chunk + ends[2 * pair + 1];
            parts[pair] =
                takePair(startA, endA, startB, endB, divisors[2 * pair], divisors[2 * pair + 1], largest);
            start = endB + 1;
        }
        parts[3] = takeOne(afterBlanks(start), chunk + ends[6], divisors[6], largest);
        divisors[7] = divisors[6];
        return finishLine(parts, _mm256_setr_pd(*divisors[0], *divisors[1], *divisors[2], *divisors[3]),
                          _mm256_setr_pd(*divisors[4], *divisors[5], *divisors[6], *divisors[7]), largest,
                          values);
    }

    // Reads the seven numbers of the line that starts at line and whose
    // numbers end at chunk + ends[0 to 6], each after its run of blanks
    // where spaced; faults where one is not of the plain form. The seventh is
    // read alone, with a zero as an eighth.
    template <bool spaced>
    TRELVO_AVX2_TARGET static unsigned takeLine(const char* line, const char* chunk,
                                                const std::uint32_t* ends, LineValues& values) {
        if constexpr (spaced) {
            return takeSpacedLine(line, chunk, ends, values);
        } else {
            return takePlainLine(chunk, ends, values);
        }
    }

    // The values of a line from its numbers' parts (takePair's, three pairs
    // and the seventh with a zero) and divisors, into values; not zero where
    // a number is not of the plain form.
    TRELVO_AVX2_TARGET static unsigned finishLine(const __m256i (&parts)[4], __m256d lowDivisors,
                                                  __m256d highDivisors, __m256i largest, LineValues& values) {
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
        const __m256d lowValues = _mm256_div_pd(lowIntegers, lowDivisors);
        const __m256d highValues = _mm256_div_pd(highIntegers, highDivisors);
        _mm256_storeu_pd(values.data(), lowValues);
        _mm256_storeu_pd(values.data() + 4, highValues);
        // A body with another byte than its digits and first point gave a
        // value above 9, which the saturating sum takes to 128 or more; a
        // shape that is not of the plain form gave NaN.
        const auto notDigits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_adds_epu8(largest, _mm256_set1_epi8(127 - 9))));
        return notDigits |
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
