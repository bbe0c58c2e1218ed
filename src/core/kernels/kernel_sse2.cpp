// The SSE2 kernel, for every x86-64: one number at a time, its digits read
// where they stand, each with the weight of its place (SSE2 has no byte
// shuffle).

#include "core/kernels/indexed_lines.hpp"

// What the kernel is compiled for, and what the host must have to run it.
#define TRELVO_SSE2_FEATURES "sse2"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace {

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

    // The first byte from p on that is not a space or a tab; p + 16 where
    // the 16 bytes from p are all blanks.
    static const char* afterBlanks(const char* p) {
        const __m128i bytes = load(p);
        const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
        return p + std::countr_zero(~blanks);
    }

    // Reads the seven numbers of the line that starts at line and whose
    // numbers end at chunk + ends[0 to 6], each after its run of blanks
    // where spaced; faults where one is not of the plain form.
    template <bool spaced>
    static unsigned takeLine(const char* line, const char* chunk, const std::uint32_t* ends,
                             LineValues& values) {
        unsigned faults = 0;
        const char* start = line;
        for (std::size_t column = 0; column < kColumns; ++column) {
            if constexpr (spaced) {
                start = afterBlanks(start);
            }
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
        // A shape that is not of the plain form gave NaN, and so does the
        // sum of the line's values, which are below 10^15 otherwise.
        double sum = 0.0;
        for (std::size_t column = 0; column < kColumns; ++column) {
            sum += values[column];
        }
        return faults | (sum != sum ? 1u : 0u);
    }
};

__attribute__((target(TRELVO_SSE2_FEATURES), flatten)) KernelStop
convertLinesSse2(const char* first, const char* last, unsigned char* out, std::size_t room, std::int32_t day,
                 TimeSpan& span) {
    return convertIndexedLines<Sse2Isa>(first, last, out, room, day, span);
}

} // namespace

extern const LineKernel kSse2Kernel{"sse2", TRELVO_SSE2_FEATURES, &convertLinesSse2};

#else

// No such kernel on other processors.
extern const LineKernel kSse2Kernel{"sse2", TRELVO_SSE2_FEATURES, nullptr};

#endif
