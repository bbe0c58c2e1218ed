#include "messages.hpp"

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
        {"caf\xc3\xa9 \xff", "caf\\xc3\\xa9 \\xff", "\"caf\\xc3\\xa9 \\xff\""},
        {"~ !", "~ !", "\"~ !\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escaped(c.text), c.escaped);
        EXPECT_EQ(inQuotes(c.text), c.inQuotes);
    }
}

TEST(Messages, LineNamesFileAndLine) {
    EXPECT_EQ(messageLine("trelvo", "in\n.nav", 0, "is a directory"),
              "trelvo: in\\x0a.nav: is a directory\n");
    EXPECT_EQ(messageLine("trelvo", "IN", 12, "not a number: \",5\""),
              "trelvo: IN:12: not a number: \",5\"\n");
}

} // namespace
