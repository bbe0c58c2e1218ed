#include "core/number/decimal_to_double.hpp"
#include "core/number/scan_number.hpp"
#include "core/number/streaming_number.hpp"
#include "reference_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

std::uint64_t bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

// What the streaming number makes of the number at the start of text.
struct StreamedNumber {
    std::size_t taken;
    NumberFault fault;
    double value;
};

StreamedNumber takeStreaming(std::string_view text) {
    TakenNumber number;
    std::size_t taken = 0;
    while (taken < text.size() && number.take(text[taken])) {
        ++taken;
    }
    StreamedNumber scan{taken, NumberFault::None, 0.0};
    scan.fault = convertNumber(number, scan.value);
    return scan;
}

NumberFault asNumberFault(ReadFault::Kind kind) {
    return kind == ReadFault::Kind::None         ? NumberFault::None
           : kind == ReadFault::Kind::OutOfRange ? NumberFault::OutOfRange
                                                 : NumberFault::NotANumber;
}

// The streaming number against the plain way: the grammar as stated, then
// from_chars on the whole text taken.
void expectStreamingAsPlain(std::string_view text) {
    const StreamedNumber streamed = takeStreaming(text);
    PlainGrammar grammar;
    std::size_t taken = 0;
    while (taken < text.size() && grammar.accept(text[taken])) {
        ++taken;
    }
    double plainValue = 0.0;
    const NumberFault plainFault =
        asNumberFault(plainConvert(std::string(text.substr(0, taken)), grammar.digit, plainValue));
    const std::string shown(text.substr(0, 60));
    ASSERT_EQ(streamed.taken, taken) << '"' << shown << '"';
    ASSERT_EQ(streamed.fault, plainFault) << '"' << shown << '"';
    if (streamed.fault == NumberFault::None) {
        ASSERT_EQ(bits(streamed.value), bits(plainValue)) << '"' << shown << '"';
    }
}

// The scanner against the streaming number on the same text, which ends
// with the NUL of its string as the reader's text ends with a sentinel: the
// same end always, and the same value where the scanner decides it. Returns
// whether it did.
bool expectScannerAsStreaming(const std::string& text) {
    const ScannedNumber number = scanNumber(text.c_str(), text.c_str() + text.size() + 1);
    const StreamedNumber streamed = takeStreaming(text);
    EXPECT_EQ(static_cast<std::size_t>(number.end - text.c_str()), streamed.taken) << '"' << text << '"';
    EXPECT_EQ(number.hasDigit, streamed.fault != NumberFault::NotANumber) << '"' << text << '"';
    double value = -1.0;
    if (!number.hasDigit || number.digits > kScannedDigits ||
        !decimalToDouble(number.significand, number.power, number.negative, value)) {
        return false;
    }
    EXPECT_EQ(streamed.fault, NumberFault::None) << '"' << text << '"';
    EXPECT_EQ(bits(value), bits(streamed.value)) << '"' << text << '"';
    return true;
}

// The text on its own and followed by more.
bool expectSameBothWays(const std::string& text) {
    expectStreamingAsPlain(text);
    expectScannerAsStreaming(text + "1.5 -2.25 +3 4e2 5 6 7 8 9 10 11 12 13");
    return expectScannerAsStreaming(text);
}

TEST(NumberScan, ScannerAndStreamingNumberAgreeOnNumberForms) {
    for (const char* form : {"+3",
                             "-0.25",
                             "007",
                             ".5",
                             "5.",
                             "1e3",
                             "1E3",
                             "1e+3",
                             "2e",
                             "2e-",
                             "1.2.3",
                             "1-2",
                             "1e5e5",
                             "1,5",
                             "0x1A",
                             "abc",
                             "inf",
                             "nan",
                             "e5",
                             ".e5",
                             "-",
                             "+",
                             ".",
                             "-.",
                             "--5",
                             "1e999",
                             "-1e999",
                             "1e-400",
                             "1e-310",
                             "0e-999",
                             "-0",
                             "9007199254740993",
                             "9007199254740992",
                             "123456789012345678901234567890",
                             "0.000000000000000000000000001",
                             "1e22",
                             "1e23",
                             "4.9e-324",
                             "1.7976931348623157e308",
                             "1e+",
                             "1e+-5",
                             "5.e3",
                             "+.5e-3",
                             "1e5.3",
                             "",
                             "123456789012345",
                             "1234567890123456",
                             "12345678.1234567",
                             "1234567.1234567",
                             ".12345678901234",
                             "12345678901234.",
                             "+1234567.",
                             "0.00000000000001",
                             "99999999.9999999",
                             "1\t",
                             "1\r",
                             "1\v",
                             "1\f",
                             "1\x7f",
                             "1\x80",
                             "1\xb0",
                             "1/",
                             "1:",
                             "1-"}) {
        expectSameBothWays(form);
        expectSameBothWays(std::string(form) + " ");
        expectSameBothWays(std::string(form) + "\n1");
    }
}

// The fraction's digits go eight at a time while eight bytes are digits and
// lie before the readable end, then one at a time. Every length of the
// fraction, ended by the bytes next to the digits ('/', ':'), by ones whose
// high half is 3 (';', '?'), by ones that carry when six is added, and by
// white space: the same number as the streaming number's; and the same
// again where the text is read in a buffer that ends with the number's last
// byte, so that no step reads past it (the sanitizers' build sees that).
TEST(NumberScan, FractionDigitsEndAtTheFirstOtherByteWhateverTheStepsAndTheReadableEnd) {
    const std::string digits = "3141592653589793238462643";
    for (std::size_t length = 0; length <= digits.size(); ++length) {
        for (const char end : std::string_view("/:;?\xfa\xff \n\0", 9)) {
            const std::string number = "2." + digits.substr(0, length);
            SCOPED_TRACE(number + " ended by byte " + std::to_string(static_cast<unsigned char>(end)));
            expectScannerAsStreaming(number + end + "12345678");
            const ScannedNumber roomy = scanNumber(number.c_str(), number.c_str() + number.size() + 1);
            const std::unique_ptr<char[]> tight(new char[number.size() + 1]);
            number.copy(tight.get(), number.size());
            tight[number.size()] = end;
            const ScannedNumber scanned = scanNumber(tight.get(), tight.get() + number.size() + 1);
            EXPECT_EQ(scanned.end, tight.get() + number.size());
            EXPECT_EQ(scanned.significand, roomy.significand);
            EXPECT_EQ(scanned.power, roomy.power);
            EXPECT_EQ(scanned.digits, roomy.digits);
        }
    }
}

TEST(NumberScan, ScannerAndStreamingNumberAgreeOnRandomDecimals) {
    std::mt19937_64 random(3);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    int decided = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        std::string text;
        if (pick(3) == 0) {
            text += pick(2) == 0 ? '-' : '+';
        }
        const int digits = 1 + pick(25);
        const int point = pick(digits + 2) - 1; // -1: no point
        for (int d = 0; d < digits; ++d) {
            if (d == point) {
                text += '.';
            }
            text += static_cast<char>('0' + (d == 0 && pick(4) == 0 ? 0 : pick(10)));
        }
        if (pick(2) == 0) {
            text += pick(2) == 0 ? 'e' : 'E';
            const int sign = pick(3);
            if (sign != 0) {
                text += sign == 1 ? '-' : '+';
            }
            text += std::to_string(pick(4) == 0 ? pick(400) : pick(30));
        }
        text += " \t\n\r\v\f"[pick(6)];
        decided += expectSameBothWays(text) ? 1 : 0;
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(decided, 100'000); // the scanner was put to the test
}

TEST(NumberScan, ScannerAndStreamingNumberAgreeOnRandomText) {
    std::mt19937_64 random(5);
    const std::string alphabet = std::string("0123456789+-.eE x,\n\t\r\v\f/:\x80\xb0\xff", 28);
    for (int i = 0; i < 300'000; ++i) {
        std::string text;
        const auto length = 1 + random() % 20;
        for (std::uint64_t j = 0; j < length; ++j) {
            text += alphabet[random() % alphabet.size()];
        }
        expectSameBothWays(text);
        if (HasFailure()) {
            return;
        }
    }
}

// The exact decimal digits of 5^n, the significand of 2^-n = 5^n / 10^n.
std::string powerOfFiveDigits(int n) {
    std::string digits = "1"; // least significant first
    for (int i = 0; i < n; ++i) {
        int carry = 0;
        for (char& d : digits) {
            const int v = (d - '0') * 5 + carry;
            d = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10) {
            digits += static_cast<char>('0' + carry % 10);
        }
    }
    return {digits.rbegin(), digits.rend()};
}

// Numbers of millions of characters: the streaming number keeps a text of
// bounded size, and it decides the same double as the whole text. Where the
// digit that decides the rounding stands far beyond the digits kept, only
// whether a non-zero digit follows them tells which way it goes.
TEST(NumberScan, StreamingNumberKeepsHugeNumbersInBoundedSpace) {
    const std::string many(3'000'000, '0');
    const std::string fives = powerOfFiveDigits(1075);
    const std::string halfwayBelowSmallest = "0." + std::string(1075 - fives.size(), '0') + fives; // 2^-1075
    const std::string cases[] = {
        many + "1.5",                                    // leading zeros
        "0." + many + "15e3000003",                      // zeros after the point move it
        "1" + std::string(3'000'000, '7') + "e-3000000", // digits before the point move it
        "-9007199254740993." + many + "1",               // just above halfway: rounds up
        "9007199254740993." + many,                      // halfway: rounds to even
        halfwayBelowSmallest,                // halfway to the smallest subnormal: zero, out of range
        halfwayBelowSmallest + many + "1",   // just above: the smallest subnormal
        "1e" + many + "7",                   // an exponent with endless leading zeros
        "1e" + std::string(3'000'000, '9'),  // an endless exponent: out of range
        "1e-" + std::string(3'000'000, '9'), // an endless negative one: out of range
        "-0e" + std::string(3'000'000, '9'), // zero stays zero
        many,                                // nothing but zeros
        "1" + many,                          // out of range
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)");
        expectStreamingAsPlain(text + " ");
        TakenNumber number;
        for (const char c : text) {
            ASSERT_TRUE(number.take(c));
        }
        std::array<char, kKeptTextCapacity> kept;
        EXPECT_LE(number.keptText(kept).size(), kKeptTextCapacity);
    }
    const StreamedNumber up = takeStreaming("9007199254740993." + many + "1");
    const StreamedNumber even = takeStreaming("9007199254740993." + many);
    EXPECT_EQ(up.value, 9007199254740994.0);
    EXPECT_EQ(even.value, 9007199254740992.0);
    EXPECT_EQ(takeStreaming(halfwayBelowSmallest).fault, NumberFault::OutOfRange);
    EXPECT_EQ(takeStreaming(halfwayBelowSmallest + "1").value, std::numeric_limits<double>::denorm_min());
}

// What decides the rounding is kept: the first 800 digits, and whether any
// digit dropped after them, not only the last, is non-zero. The exact
// halfway point between the subnormals (2^52 - 2) and (2^52 - 1) times
// 2^-1074 has 768 significant digits: as it is, it rounds to the even one;
// a dropped 1 anywhere after it rounds it up.
TEST(NumberScan, StreamingNumberKeepsWhatDecidesTheRounding) {
    // (2^53 - 3) * 5^1075, the digits of (2^53 - 3) * 2^-1075, by long
    // multiplication on the digits of 5^1075.
    const std::string fives = powerOfFiveDigits(1075);
    std::string digits(fives.size() + 20, '0');
    {
        std::uint64_t carry = 0;
        const std::uint64_t factor = (std::uint64_t{1} << 53) - 3;
        std::size_t at = digits.size();
        for (std::size_t i = fives.size(); i-- > 0;) {
            // Below 11 * 2^53: no overflow.
            const std::uint64_t v = static_cast<std::uint64_t>(fives[i] - '0') * factor + carry;
            digits[--at] = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10) {
            digits[--at] = static_cast<char>('0' + carry % 10);
        }
        digits = digits.substr(at);
    }
    ASSERT_EQ(digits.size(), 768u);
    const std::string halfway = "0." + std::string(1075 - digits.size(), '0') + digits;
    const double even = std::bit_cast<double>((std::uint64_t{1} << 52) - 2);
    const double odd = std::bit_cast<double>((std::uint64_t{1} << 52) - 1);
    EXPECT_EQ(bits(takeStreaming(halfway).value), bits(even));
    EXPECT_EQ(bits(takeStreaming(halfway + std::string(100, '0') + "1").value), bits(odd));

    // 800 digits kept, then a dropped 1 and a dropped 0: above halfway.
    const std::string above = "9007199254740993." + std::string(784, '0') + "10";
    EXPECT_EQ(takeStreaming(above).value, 9007199254740994.0);
    EXPECT_EQ(takeStreaming("9007199254740993." + std::string(786, '0')).value, 9007199254740992.0);
}

// An exponent counts in full far beyond any length of text: 10^9 zeros
// after the point, then "1e1000000000", is 0.1. Fed one character at a time
// as from a file.
TEST(NumberScan, StreamingNumberTakesAnExponentThatCancelsABillionZeros) {
    TakenNumber number;
    ASSERT_TRUE(number.take('0'));
    ASSERT_TRUE(number.take('.'));
    bool taken = true;
    for (std::uint64_t i = 0; i < 1'000'000'000; ++i) {
        taken = number.take('0') && taken;
    }
    ASSERT_TRUE(taken);
    for (const char c : std::string_view("1e1000000000")) {
        ASSERT_TRUE(number.take(c));
    }
    double value = 0.0;
    ASSERT_EQ(convertNumber(number, value), NumberFault::None);
    EXPECT_EQ(value, 0.1);
}

} // namespace

namespace {

// An exponent of more digits than 64 bits hold is held at its limit, not
// wrapped round: 18446744073709551617 is 2^64 + 1, which wrapped would
// make "1e18446744073709551617" ten. It is out of range, and with a minus
// sign too (below the smallest subnormal); zero stays zero.
TEST(NumberScan, AnExponentBeyondSixtyFourBitsIsHeldAtItsLimit) {
    const struct {
        const char* text;
        std::int64_t power;
        NumberFault fault;
    } cases[] = {
        {"1e18446744073709551617", kExponentDigitsLimit, NumberFault::OutOfRange},
        {"1e-18446744073709551617", -kExponentDigitsLimit, NumberFault::OutOfRange},
        {"2.5e99999999999999999999", kExponentDigitsLimit - 1, NumberFault::OutOfRange},
        {"0e18446744073709551617", kExponentDigitsLimit, NumberFault::None},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.text) + " ";
        const ScannedNumber number = scanNumber(text.c_str(), text.c_str() + text.size() + 1);
        EXPECT_EQ(number.end, text.c_str() + text.size() - 1) << c.text;
        EXPECT_EQ(number.power, c.power) << c.text;
        EXPECT_EQ(takeStreaming(text).fault, c.fault) << c.text;
        expectSameBothWays(c.text);
        expectSameBothWays(text);
    }
    EXPECT_EQ(takeStreaming("0e18446744073709551617").value, 0.0);
}

} // namespace
