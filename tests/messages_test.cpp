#include "cli/messages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Messages, EscapingKeepsAMessageOnOneLine) {
    struct Case {
        std::string text;
        std::string escaped;  // a path
        std::string inQuotes; // text from the input
    };
    const Case cases[] = {
        {"plain/path.nav", "plain/path.nav", "\"plain/path.nav\""},
        {"a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nfeed\ttab\rcr", "line\\x0afeed\\x09tab\\x0dcr", "\"line\\x0afeed\\x09tab\\x0dcr\""},
        {std::string("nul\0", 4), "nul\\x00", "\"nul\\x00\""},
        {"\x1b[31mred", "\\x1b[31mred", "\"\\x1b[31mred\""},
        {"del\x7f", "del\\x7f", "\"del\\x7f\""},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \\xff", "\"caf\\xc3\\xa9 \\xff\""},
        {"~ !", "~ !", "\"~ !\""},
        // The edges of the C0 range: 0x1f is a control, the space is not.
        {"\x1f\x20", "\\x1f ", "\"\\x1f \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escaped(c.text), c.escaped);
        EXPECT_EQ(inQuotes(c.text), c.inQuotes);
    }
}

// A name is shown as the user wrote it where it is UTF-8, and escaped byte
// by byte where it holds a control character or is not UTF-8.
TEST(Messages, NamesKeepTheirCharactersButNotControls) {
    const struct {
        std::string_view name;
        std::string_view shown;
    } cases[] = {
        // Valid UTF-8 of two, three and four bytes, at the range's edges.
        {"LEG 1 \xe2\x80\x93 \xc3\x85LESUND.NAV", "LEG 1 \xe2\x80\x93 \xc3\x85LESUND.NAV"},
        {"\xc2\xa0\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
         "\xc2\xa0\xdf\xbf\xe0\xa0\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        // C0 at both ends, DEL, and C1 (U+0080 and U+009F) around U+00A0.
        {"\x01\x1f~\x7f", "\\x01\\x1f~\\x7f"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
        // The bidirectional controls, and their neighbours shown.
        {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "\\xd8\\x9c\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
        {"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xae\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
        {"\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        // Not UTF-8: stray continuation, lead without continuation or cut
        // short at the end, overlong forms, surrogates, beyond U+10FFFF.
        {"a\x80"
         "b\xc3(\xe2\x82",
         "a\\x80b\\xc3(\\xe2\\x82"},
        {"\xc0\xaf\xc1\xbf\xe0\x9f\xbf\xf0\x8f\xbf\xbf",
         "\\xc0\\xaf\\xc1\\xbf\\xe0\\x9f\\xbf\\xf0\\x8f\\xbf\\xbf"},
        {"\xed\xa0\x80\xed\xbf\xbf\xed\x9f\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf\xed\x9f\xbf"},
        {"\xf4\x90\x80\x80\xf5\x80\xff", "\\xf4\\x90\\x80\\x80\\xf5\\x80\\xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escaped(c.name), c.shown) << c.shown;
    }
}

TEST(Messages, LineNamesFileAndLine) {
    EXPECT_EQ(messageLine("trelvo", "in\n.nav", 0, "is a directory"),
              "trelvo: in\\x0a.nav: is a directory\n");
    EXPECT_EQ(messageLine("trelvo", "IN", 12, "not a number: \",5\""),
              "trelvo: IN:12: not a number: \",5\"\n");
}

} // namespace
