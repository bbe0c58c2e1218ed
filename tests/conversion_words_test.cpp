/*
 * Checks how a day argument is read and how a failed conversion is put into words. Malformed input
 * goes through a real conversion from memory, so the line and the quoted text come from the reader
 * itself. Failed reads and writes are results filled in by hand, compared by error number because
 * the platform words those.
 */
#include "cli/conversion_words.hpp"
#include "cli/messages.hpp"
#include "memory_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// Reading ends at the first character that cannot continue the number, so "1 2" gives 1; with no
// digits the day is 0, and 2147483648 stops at 2147483647.
TEST(ParseDay, LeadingSignAndDigitsSaturating) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+5x", 5},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"\t\n\v\f\r 12", 12},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"-2147483648", -2147483648},
        {"-2147483649", -2147483648},
        {"-99999999999999999999999", -2147483648},
        {"0012", 12},
        {"1 2", 1},
        {"--1", 0},
    };
    for (const auto& [text, day] : cases) {
        EXPECT_EQ(parseDay(text), day) << '"' << text << '"';
    }
}

// The result outlives the input, sink and buffer made here, so it must not point into them.
ConversionResult convertText(std::string_view text) {
    MemorySource memory{text, 7};
    NavInput input(memory.source(), kMinimumInputCapacity);
    MemorySink sink;
    OutputBuffer output(sink.sink(), 2 * kAttitudeRecordSize);
    TimeSpan span;
    return convert(input, output, 1, span);
}

std::string messageOf(const ConversionResult& result, std::string_view input, std::string_view output) {
    const ConversionFailure failure = describeFailure(result, input, output);
    return messageLine("trelvo", failure.file, failure.line, failure.reason);
}

// A failure of the system's: the file, the line and the error number, which
// the platform words.
void expectSystemFailure(const ConversionResult& result, std::string_view file, std::uint64_t line,
                         int error) {
    const ConversionFailure failure = describeFailure(result, "IN", "OUT");
    EXPECT_EQ(failure.file, file);
    EXPECT_EQ(failure.line, line);
    EXPECT_EQ(failure.error, error);
}

TEST(DescribeFailure, NamesTheFileAndLineAtFault) {
    EXPECT_EQ(messageOf(convertText("1 2 3 4 5 6 7\n\n2 2 \"x\\y\n"), "in\x01.nav", "OUT"),
              "trelvo: in\\x01.nav:3: not a number: \"\\\"x\\\\y\"\n");
    EXPECT_EQ(messageOf(convertText("1 2 3 4 5 6 1e400\n"), "IN", "OUT"),
              "trelvo: IN:1: number out of range: \"1e400\"\n");

    ConversionResult readFailed;
    readFailed.outcome = ConversionOutcome::ReadFailed;
    readFailed.inputFault.line = 5;
    readFailed.inputFault.error = EIO;
    expectSystemFailure(readFailed, "IN", 5, EIO);

    ConversionResult writeFailed;
    writeFailed.outcome = ConversionOutcome::WriteFailed;
    writeFailed.writeError = ENOSPC;
    expectSystemFailure(writeFailed, "OUT", 0, ENOSPC);
}

} // namespace
