// The one UTF-8 decoder that messages, the dump and Windows' names share.

#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

TEST(Utf8, SequencesAndWhatIsNoUtf8) {
    struct Case {
        std::string_view bytes;
        std::size_t refused; // length with surrogates refused
        std::size_t taken;   // length with surrogates taken
        char32_t point;      // where the length is not 0
    } const cases[] = {
        {"A", 1, 1, 0x41},
        {"\xc3\x85x", 2, 2, 0xC5},
        {"\xe2\x80\x93", 3, 3, 0x2013},
        {"\xf0\x9f\x9b\xab", 4, 4, 0x1F6EB},
        {"\xf4\x8f\xbf\xbf", 4, 4, 0x10FFFF},
        {"\xed\xa0\x80", 0, 3, 0xD800}, // a lone surrogate, as Windows names may hold
        {"\xed\xbf\xbf", 0, 3, 0xDFFF},
        {"\xc0\xaf", 0, 0, 0},         // overlong
        {"\xe0\x9f\xbf", 0, 0, 0},     // overlong
        {"\xf4\x90\x80\x80", 0, 0, 0}, // beyond U+10FFFF
        {"\x80", 0, 0, 0},             // a stray continuation byte
        {"\xe2\x80", 0, 0, 0},         // cut short
        {"\xe2\x41\x93", 0, 0, 0},     // not continued
        {"\xff", 0, 0, 0},
    };
    for (const Case& c : cases) {
        char32_t point = 0;
        EXPECT_EQ(utf8Sequence(c.bytes, point), c.refused) << testing::PrintToString(c.bytes);
        EXPECT_EQ(utf8Sequence(c.bytes, point, Surrogates::Taken), c.taken)
            << testing::PrintToString(c.bytes);
        if (c.taken != 0) {
            EXPECT_EQ(point, c.point) << testing::PrintToString(c.bytes);
        }
    }
}
