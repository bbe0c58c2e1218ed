#include "core/number/decimal_to_double.hpp"
#include "core/number/powers_of_five.hpp"
#include "decimal_cases.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Unsigned integers of any size, as 32-bit limbs from the lowest: enough
// arithmetic to check the table of powers of five exactly.
struct Big {
    std::vector<std::uint32_t> limbs;

    static Big of(std::uint64_t high, std::uint64_t low) {
        Big b{{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
               static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)}};
        b.trim();
        return b;
    }

    static Big powerOfTwo(std::size_t bits) {
        Big b{std::vector<std::uint32_t>(bits / 32 + 1, 0)};
        b.limbs.back() = std::uint32_t{1} << (bits % 32);
        return b;
    }

    void trim() {
        while (!limbs.empty() && limbs.back() == 0) {
            limbs.pop_back();
        }
    }

    std::size_t bitLength() const {
        return limbs.empty()
                   ? 0
                   : 32 * (limbs.size() - 1) + static_cast<std::size_t>(std::bit_width(limbs.back()));
    }

    Big times(const Big& other) const {
        std::vector<std::uint64_t> sums(limbs.size() + other.limbs.size() + 1, 0);
        for (std::size_t i = 0; i < limbs.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < other.limbs.size(); ++j) {
                const std::uint64_t t = sums[i + j] + std::uint64_t{limbs[i]} * other.limbs[j] + carry;
                sums[i + j] = t & 0xFFFF'FFFFu;
                carry = t >> 32;
            }
            sums[i + other.limbs.size()] += carry;
        }
        Big product;
        for (const std::uint64_t s : sums) {
            product.limbs.push_back(static_cast<std::uint32_t>(s));
        }
        product.trim();
        return product;
    }

    Big shiftedLeft(std::size_t bits) const { return times(powerOfTwo(bits)); }

    // The top 128 bits, the value shifted so that its top bit is bit 127.
    Big top128() const {
        const std::size_t length = bitLength();
        if (length <= 128) {
            return shiftedLeft(128 - length);
        }
        const std::size_t drop = length - 128;
        Big top{std::vector<std::uint32_t>(4, 0)};
        for (std::size_t bit = 0; bit < 128; ++bit) {
            const std::size_t from = bit + drop;
            if (((limbs[from / 32] >> (from % 32)) & 1u) != 0) {
                top.limbs[bit / 32] |= std::uint32_t{1} << (bit % 32);
            }
        }
        return top;
    }

    Big plus(const Big& other) const {
        Big sum{std::vector<std::uint32_t>(std::max(limbs.size(), other.limbs.size()) + 1, 0)};
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < sum.limbs.size(); ++i) {
            const std::uint64_t t =
                carry + (i < limbs.size() ? limbs[i] : 0) + (i < other.limbs.size() ? other.limbs[i] : 0);
            sum.limbs[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        sum.trim();
        return sum;
    }

    Big minusOne() const {
        Big b = *this;
        for (std::uint32_t& limb : b.limbs) {
            if (limb-- != 0) {
                break;
            }
        }
        b.trim();
        return b;
    }

    friend bool operator<(const Big& a, const Big& b) {
        if (a.limbs.size() != b.limbs.size()) {
            return a.limbs.size() < b.limbs.size();
        }
        return std::lexicographical_compare(a.limbs.rbegin(), a.limbs.rend(), b.limbs.rbegin(),
                                            b.limbs.rend());
    }
    friend bool operator==(const Big& a, const Big& b) { return a.limbs == b.limbs; }
};

Big powerOfFive(std::int64_t n) {
    Big p = Big::of(0, 1);
    for (std::int64_t i = 0; i < n; ++i) {
        p = p.times(Big::of(0, 5));
    }
    return p;
}

// Each entry against exact arithmetic. For q >= 0: the 128 top bits of 5^q.
// For q < 0, with p = 5^-q and 2^z the least power of two above p: the
// quotient 2^b / p rounded down, plus one, for b = z + 127 (q >= -27); for
// b = 2z + 128 (below), the same, then its z + 1 lowest bits dropped. Checked
// without a division: c is the entry for d = 2^s when
// (c d - 1) p <= 2^b < ((c + 1) d - 1) p.
TEST(DecimalToDouble, EveryPowerOfFiveIsExact) {
    for (std::int64_t q = kSmallestPowerOfFive; q <= kLargestPowerOfFive; ++q) {
        SCOPED_TRACE(q);
        const PowerOfFive& entry = kPowersOfFive[static_cast<std::size_t>(q - kSmallestPowerOfFive)];
        const Big c = Big::of(entry.high, entry.low);
        ASSERT_EQ(c.bitLength(), 128u);
        if (q >= 0) {
            EXPECT_TRUE(c == powerOfFive(q).top128());
            continue;
        }
        const Big p = powerOfFive(-q);
        const std::size_t z = p.bitLength();
        const std::size_t b = q >= -27 ? z + 127 : 2 * z + 128;
        const std::size_t s = q >= -27 ? 0 : z + 1;
        const Big twoToB = Big::powerOfTwo(b);
        const Big below = c.shiftedLeft(s).minusOne().times(p);
        const Big above = c.shiftedLeft(s).plus(Big::powerOfTwo(s)).minusOne().times(p);
        EXPECT_FALSE(twoToB < below);
        EXPECT_TRUE(twoToB < above);
    }
}

TEST(DecimalToDouble, AgreesWithFromCharsOnEdgesAndRandomNumbers) {
    DecimalCaseMaker maker(20261215);
    std::size_t decided = 0;
    constexpr std::size_t kCount = 300'000;
    for (std::size_t i = 0; i < kCount; ++i) {
        bool byPath = false;
        const std::string failure = checkDecimalCase(maker.next(), byPath);
        ASSERT_TRUE(failure.empty()) << failure;
        decided += byPath ? 1 : 0;
    }
    // Most numbers are the path's; the rest are out of range or subnormal.
    EXPECT_GT(decided, kCount / 2);
}

TEST(DecimalToDouble, KnownValues) {
    struct Known {
        std::uint64_t w;
        std::int64_t q;
        bool negative;
        double value;
    };
    const Known cases[] = {
        {0, 0, true, -0.0},
        {0, -400, false, 0.0},
        {125, -3, false, 0.125},
        {9007199254740993, 0, false, 9007199254740992.0}, // halfway: to the even one
        {9007199254740995, 0, false, 9007199254740996.0}, // halfway: to the even one
        {17976931348623157, 292, false, 1.7976931348623157e308},
        {22250738585072014, -324, false, 2.2250738585072014e-308},
        {1, 22, false, 1e22},
        {1, 23, false, 1e23},
        {7, -342, false, 0.0}, // below every double: the streaming number's range error
        {5, -324, false, 0.0}, // subnormal: the streaming number's
    };
    for (const Known& k : cases) {
        double value = 1.0;
        const bool decided = decimalToDouble(k.w, k.q, k.negative, value);
        if (k.value == 0.0 && k.w != 0) {
            EXPECT_FALSE(decided) << k.w << "e" << k.q;
            continue;
        }
        ASSERT_TRUE(decided) << k.w << "e" << k.q;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(k.value))
            << k.w << "e" << k.q;
    }
}

} // namespace
