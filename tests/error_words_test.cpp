/*
 * Pins the wording of system error messages: chosen codes must give fixed lower-case text, and
 * under glibc each non-empty table entry is compared with strerror.
 */
#include "platform/error_words.hpp"
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(ErrorWords, TheCommonCasesReadAsOnEveryHost) {
    EXPECT_EQ(systemReason(ENOENT), "no such file or directory");
    EXPECT_EQ(systemReason(EACCES), "permission denied");
    EXPECT_EQ(systemReason(EISDIR), "is a directory");
    EXPECT_EQ(systemReason(ENOSPC), "no space left on device");
    EXPECT_EQ(systemReason(EIO), "input/output error");
    EXPECT_EQ(systemReason(EFBIG), "file too large");
    EXPECT_EQ(systemReason(0x7FFF), "unknown error 32767");
}

#ifdef __GLIBC__
// The table keeps the words that the GNU C library gives: messages on Debian
// read as they always did.
TEST(ErrorWords, AgreeWithTheGnuCLibrary) {
    int held = 0;
    for (int error = 1; error < 200; ++error) {
        const std::string_view words = errorWords(error);
        // A code without an entry is skipped, so gaps pass; the count after the loop keeps an
        // empty table from passing.
        if (words.empty()) {
            continue;
        }
        std::string library = std::strerror(error);
        // Only the first letter is lowered, so "Is a directory" matches "is a directory"; the cast
        // keeps a negative char out of tolower.
        library[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(library[0])));
        EXPECT_EQ(words, library) << "error " << error;
        ++held;
    }
    EXPECT_GE(held, 40);
}
#endif

} // namespace
