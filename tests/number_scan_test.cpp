#include "number_scan.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace {

// The plain way: the grammar a character at a time, then from_chars.
ScannedNumber scanNumberByGrammar(const char* first, const char* last) {
    NumberGrammar grammar;
    const char* p = first;
    while (p < last && grammar.accept(*p)) {
        ++p;
    }
    ScannedNumber result{p, p < last, NumberFault::None, 0.0};
    if (result.ended) {
        result.fault = convertNumber(first, p, grammar.digit, result.value);
    }
    return result;
}

void expectSameScanAsGiven(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    const ScannedNumber fused = scanNumber(first, last);
    const ScannedNumber plain = scanNumberByGrammar(first, last);
    ASSERT_EQ(fused.stop - first, plain.stop - first) << '"' << text << '"';
    ASSERT_EQ(fused.ended, plain.ended) << '"' << text << '"';
    ASSERT_EQ(fused.fault, plain.fault) << '"' << text << '"';
    if (fused.ended && fused.fault == NumberFault::None) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fused.value), std::bit_cast<std::uint64_t>(plain.value))
            << '"' << text << '"';
    }
}

// As given, and followed by enough text that the word-at-a-time short form
// may look at it.
void expectSameScan(const std::string& text) {
    expectSameScanAsGiven(text);
    expectSameScanAsGiven(text + "                                ");
    expectSameScanAsGiven(text + "1.5 -2.25 +3 4e2 5 6 7 8 9 10 11 12 13");
}

TEST(NumberScan, FusedScannerAgreesWithGrammarOnNumberForms) {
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
                             "-.",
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
        expectSameScan(form);
        expectSameScan(std::string(form) + " ");
        expectSameScan(std::string(form) + "\n1");
    }
}

TEST(NumberScan, FusedScannerAgreesWithGrammarOnRandomDecimals) {
    std::mt19937_64 random(3);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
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
        expectSameScan(text);
    }
}

TEST(NumberScan, FusedScannerAgreesWithGrammarOnRandomText) {
    std::mt19937_64 random(5);
    const std::string alphabet = std::string("0123456789+-.eE x,\n\t\r\v\f/:\x80\xb0\xff", 28);
    for (int i = 0; i < 300'000; ++i) {
        std::string text;
        const auto length = 1 + random() % 20;
        for (std::uint64_t j = 0; j < length; ++j) {
            text += alphabet[random() % alphabet.size()];
        }
        expectSameScan(text);
    }
}

} // namespace
