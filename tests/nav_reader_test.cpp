#include "core/nav_reader.hpp"
#include "memory_io.hpp"
#include "reader_events.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

struct FormCase {
    std::string text;
    ReadOutcome outcome;
    std::vector<double> stored; // the seven fields after the call
    std::uint64_t position;     // for a Malformed outcome: where the input stands
    ReadFault::Kind fault;
    std::string faultText;
};

constexpr double U = kUntouched;
constexpr auto kComplete = ReadOutcome::Complete;
constexpr auto kMalformed = ReadOutcome::Malformed;
constexpr auto kNaN = ReadFault::Kind::NotANumber;
constexpr auto kRange = ReadFault::Kind::OutOfRange;

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> result;
    for (const double v : values) {
        result.push_back(std::bit_cast<std::uint64_t>(v));
    }
    return result;
}

TEST(NavReader, NumberForms) {
    const FormCase cases[] = {
        {"+3 1 2 3 4 5 6\n", kComplete, {3, 1, 2, 3, 4, 5, 6}, 0, {}, ""},
        {"-0.25 007 .5 5. 1e3 1E3 1e+3\n", kComplete, {-0.25, 7, 0.5, 5, 1000, 1000, 1000}, 0, {}, ""},
        {"2e 2e- 2E+ 1 2 3 4\n", kComplete, {2, 2, 2, 1, 2, 3, 4}, 0, {}, ""},
        {"1.2.3 1 2 3 4 5\n", kComplete, {1.2, 0.3, 1, 2, 3, 4, 5}, 0, {}, ""},
        {"1-2 1 2 3 4 5\n", kComplete, {1, -2, 1, 2, 3, 4, 5}, 0, {}, ""},
        {"1e-310 0e-999 -0 1 2 3 4\n", kComplete, {1e-310, 0, -0.0, 1, 2, 3, 4}, 0, {}, ""},
        {"-0 -0.0 +0 0 -.0 -0. 1\n", kComplete, {-0.0, -0.0, 0, 0, -0.0, -0.0, 1}, 0, {}, ""},
        {"1e5e5 1\n", kMalformed, {1e5, U, U, U, U, U, U}, 3, kNaN, "e5"},
        {"1,5 1\n", kMalformed, {1, U, U, U, U, U, U}, 1, kNaN, ",5"},
        {"0x1A 1\n", kMalformed, {0, U, U, U, U, U, U}, 1, kNaN, "x1A"},
        {"abc 1\n", kMalformed, {U, U, U, U, U, U, U}, 0, kNaN, "abc"},
        {"inf 1\n", kMalformed, {U, U, U, U, U, U, U}, 0, kNaN, "inf"},
        {"nan 1\n", kMalformed, {U, U, U, U, U, U, U}, 0, kNaN, "nan"},
        {"e5 1\n", kMalformed, {U, U, U, U, U, U, U}, 0, kNaN, "e5"},
        {".e5 1\n", kMalformed, {U, U, U, U, U, U, U}, 1, kNaN, ".e5"},
        {"- 1\n", kMalformed, {U, U, U, U, U, U, U}, 1, kNaN, "-"},
        {"+ 1\n", kMalformed, {U, U, U, U, U, U, U}, 1, kNaN, "+"},
        {". 1\n", kMalformed, {U, U, U, U, U, U, U}, 1, kNaN, "."},
        {"-. 1\n", kMalformed, {U, U, U, U, U, U, U}, 2, kNaN, "-."},
        {"--5 1\n", kMalformed, {U, U, U, U, U, U, U}, 1, kNaN, "--5"},
        {"1e999 1\n", kMalformed, {U, U, U, U, U, U, U}, 5, kRange, "1e999"},
        {"5 -1e999 1\n", kMalformed, {5, U, U, U, U, U, U}, 8, kRange, "-1e999"},
        {"1e-400 1\n", kMalformed, {U, U, U, U, U, U, U}, 6, kRange, "1e-400"},
    };
    for (const auto& c : cases) {
        // As it is, each number reaches the end of the text and the
        // streaming number takes it; followed by white space, the scanner.
        for (const std::string& text : {c.text, c.text + std::string(32, ' ')}) {
            SCOPED_TRACE(text.size() == c.text.size() ? c.text : c.text + " (padded)");
            const auto events = readEvents(text);
            ASSERT_FALSE(events.empty());
            const Event& first = events.front();
            EXPECT_EQ(first.outcome, c.outcome);
            EXPECT_EQ(bitsOf(first.sample), bitsOf(c.stored)) << first;
            if (c.outcome == kMalformed) {
                EXPECT_EQ(first.position, c.position);
                EXPECT_EQ(first.fault, c.fault);
                EXPECT_EQ(first.faultText, c.faultText);
            } else {
                EXPECT_EQ(first.position, c.text.size()); // the whole line is read
            }
        }
    }
}

using Outcomes = std::vector<ReadOutcome>;
constexpr auto kEnd = ReadOutcome::EndOfInput;

std::vector<ReadOutcome> outcomes(const std::vector<Event>& events) {
    std::vector<ReadOutcome> result;
    for (const auto& e : events) {
        result.push_back(e.outcome);
    }
    return result;
}

TEST(NavReader, SamplesFollowNumbersNotLines) {
    // Blank lines are skipped and a sample may run over lines.
    auto events = readEvents("\n\n12.5 1 2\n3 4 5 6 tail\n9 1 2 3 4 5 6\n");
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kComplete, kEnd}));
    EXPECT_EQ(events[0].sample, (std::vector<double>{12.5, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(events[1].sample, (std::vector<double>{9, 1, 2, 3, 4, 5, 6}));

    // Six numbers, then seven: the sample takes the first of the second line
    // and the discard takes the rest of that line.
    events = readEvents("1 2 3 4 5 6\n7 8 9 10 11 12 13\n14 1 2 3 4 5 6\n");
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kComplete, kEnd}));
    EXPECT_EQ(events[0].sample, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(events[1].sample[0], 14);

    // Nine numbers: the last two go with the rest of the line.
    events = readEvents("1 2 3 4 5 6 7 8 9\n10 1 2 3 4 5 6");
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kComplete, kEnd}));
    EXPECT_EQ(events[1].sample[0], 10);
}

TEST(NavReader, EndOfInput) {
    for (const char* text :
         {"1 2 3 4 5 6 7", "1 2 3 4 5 6 7\n", "1 2 3 4 5 6 7\n\n\n", "1 2 3 4 5 6 7\n \t\r\n "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(outcomes(readEvents(text)), (Outcomes{kComplete, kEnd}));
    }
    for (const char* text : {"", " \n\t\r\n\v\f"}) {
        EXPECT_EQ(outcomes(readEvents(text)), Outcomes{kEnd});
    }
    // The end within a sample keeps the numbers read before it.
    auto events = readEvents("1 2 3");
    ASSERT_EQ(outcomes(events), Outcomes{kEnd});
    EXPECT_EQ(events[0].sample, (std::vector<double>{1, 2, 3, U, U, U, U}));
    // The end within a number that fails is the end, not a malformed number.
    for (const char* text : {"1 2 3 4 5 6 -", "1 2 3 4 5 6 1e999", "1 2 3 4 5 6 ."}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(outcomes(readEvents(text)), Outcomes{kEnd});
    }
}

TEST(NavReader, MalformedNamesTheLineAndText) {
    auto events = readEvents("time lat lon\n1 2 3 4 5 6 7\n");
    ASSERT_EQ(outcomes(events), Outcomes{kMalformed});
    EXPECT_EQ(events[0].line, 1u);
    EXPECT_EQ(events[0].faultText, "time");

    events = readEvents("\xEF\xBB\xBF"
                        "1 2 3 4 5 6 7\n");
    ASSERT_EQ(outcomes(events), Outcomes{kMalformed});
    EXPECT_EQ(events[0].faultText, "\xEF\xBB\xBF"
                                   "1");

    // 0x1A is an ordinary byte, not the end of the input.
    events = readEvents("1 2 3 4 5 6 7\n\x1A"
                        "1 2 3 4 5 6 7\n");
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kMalformed}));
    EXPECT_EQ(events[1].faultText, "\x1A"
                                   "1");

    events = readEvents("1,2,3,4,5,6,7\n");
    ASSERT_EQ(outcomes(events), Outcomes{kMalformed});
    EXPECT_EQ(events[0].sample[0], 1);
    EXPECT_EQ(events[0].faultText, ",2,3,4,5,6,7");

    events = readEvents("1 2 3 4 5 6 7\n\n8 1 2\n3 x4 5 6\n");
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kMalformed}));
    EXPECT_EQ(events[1].line, 4u);
    EXPECT_EQ(events[1].faultText, "x4");

    events = readEvents("1 2 3 4 5 6 7\n" + std::string(50, '9') + "e999 1\n");
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kMalformed}));
    EXPECT_EQ(events[1].fault, kRange);
    EXPECT_EQ(events[1].faultText, std::string(40, '9'));
    EXPECT_TRUE(events[1].faultTextCut);
}

// The rest of the seventh number's line is read up to its line feed when at
// most 511 characters stand before that; else exactly 512 are taken.
TEST(NavReader, RestOfLineLimit) {
    const std::string head = "1 2 3 4 5 6 7";
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd == std::string("\n") ? "LF" : "CR LF");
        const std::string next = std::string("8 1 2 3 4 5 6") + lineEnd;

        auto events = readEvents(head + std::string(511, '#') + lineEnd + next);
        ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kComplete, kEnd}));
        EXPECT_EQ(events[0].position, head.size() + 512);

        events = readEvents(head + std::string(512, '#') + lineEnd + next);
        ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kComplete, kEnd}));
        EXPECT_EQ(events[0].position, head.size() + 512); // only the line feed is left
        EXPECT_EQ(events[1].sample[0], 8);

        events = readEvents(head + std::string(600, '#') + lineEnd + next);
        ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kMalformed}));
        EXPECT_EQ(events[1].line, 1u);
        EXPECT_EQ(events[1].faultText, std::string(40, '#'));
        EXPECT_TRUE(events[1].faultTextCut);
    }
    // A lone CR is an ordinary character and counts.
    auto events = readEvents(head + "\r" + std::string(510, '#') + "\n8 1 2 3 4 5 6\n");
    EXPECT_EQ(events[0].position, head.size() + 512);
    events = readEvents(head + "\r" + std::string(511, '#') + "\n8 1 2 3 4 5 6\n");
    EXPECT_EQ(events[0].position, head.size() + 512);
    EXPECT_EQ(events[0].line, 1u); // the line feed is still to come
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kComplete, kEnd}));
}

TEST(NavReader, CrLfReadsLikeLf) {
    const std::string text =
        "13.5 52.1 13.9 1234.5 -0.12 1.23 271.2\n\n13.6 1 2\n3 4 5 6 rest of the line\n13.7 1 2 3 4 5 6";
    EXPECT_EQ(readEvents(withCrLf(text)), readEvents(text));
    // A CR that is not followed by LF stays, as white space between numbers.
    EXPECT_EQ(readEvents("1\r2 3 4 5 6 7\n")[0].sample, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(NavReader, AFailedReadEndsTheInputAndTheFaultKeepsItsLine) {
    MemorySource memory{"1 2 3 4 5 6 7\n8 1 2 3 4 5 6\n9 1", 4, true};
    NavInput input(memory.source(), kMinimumInputCapacity);
    NavSample sample;
    EXPECT_EQ(readNavSample(input, sample), kComplete);
    EXPECT_EQ(readNavSample(input, sample), kComplete);
    EXPECT_EQ(input.fault.kind, ReadFault::Kind::None);
    EXPECT_EQ(readNavSample(input, sample), kEnd);
    EXPECT_EQ(input.fault.kind, ReadFault::Kind::ReadFailed);
    EXPECT_EQ(input.fault.error, EIO);
    EXPECT_EQ(input.fault.line, 3u);
    EXPECT_EQ(readNavSample(input, sample), kEnd);
    EXPECT_EQ(input.fault.line, 3u);
}

// A record comes only from text read whole: when the read fails after the
// seventh number but before its line feed, that number may have been cut
// ("6" of "67"), and the sample ends the input as a cut one would. The
// same with a rest of line, and a CR whose LF never came.
TEST(NavReader, AFailedReadCompletesNoSampleWhoseLineEndWasNotRead) {
    for (const std::string text : {"5 1 2 3 4 5 6\n5 1 2 3 4 5 6", "5 1 2 3 4 5 6\n5 1 2 3 4 5 6 rest",
                                   "5 1 2 3 4 5 6\n5 1 2 3 4 5 6\r"}) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
            SCOPED_TRACE(text + " in reads of " + std::to_string(chunk));
            MemorySource memory{text, chunk, true};
            NavInput input(memory.source(), kMinimumInputCapacity);
            NavSample sample;
            EXPECT_EQ(readNavSample(input, sample), kComplete);
            EXPECT_EQ(readNavSample(input, sample), kEnd);
            EXPECT_EQ(input.fault.kind, ReadFault::Kind::ReadFailed);
            EXPECT_EQ(input.fault.line, 2u);
        }
    }
    // The end of the input, rather than a failure, completes the sample.
    EXPECT_EQ(outcomes(readEvents("5 1 2 3 4 5 6\n5 1 2 3 4 5 6")), (Outcomes{kComplete, kComplete, kEnd}));
}

// A number of millions of digits is read in bounded space, to the same value
// as the whole text gives; one that fails shows only the start of its text.
TEST(NavReader, HugeNumbers) {
    const std::string digits(3'000'000, '7');
    const std::string huge = "1" + digits + "e-3000000";
    auto events = readEvents(huge + " 2 3 4 5 6 7\n", 65536);
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kEnd}));
    EXPECT_EQ(events[0].sample[0], 1.7777777777777777);
    EXPECT_EQ(events[0].sample[1], 2);

    events = readEvents("1 2 3 4 5 6 7\n8 " + digits + "x\n", 65536);
    ASSERT_EQ(outcomes(events), (Outcomes{kComplete, kMalformed}));
    EXPECT_EQ(events[1].fault, kRange);
    EXPECT_EQ(events[1].line, 2u);
    EXPECT_EQ(events[1].faultText, std::string(kFaultTextLimit, '7'));
    EXPECT_TRUE(events[1].faultTextCut);
}

// What a line kernel sees: the whole lines that stand unread in the buffer
// when the reader is at the start of a line; what it consumes, the reader
// does not read again, and the line count stays right.
TEST(NavReader, WholeLinesForALineKernel) {
    const std::string text = "1 2 3 4 5 6 7\n2 1 2 3 4 5 6\n3 1 2 3 4 5 6\n4 1 2";
    MemorySource memory{text};
    NavInput input(memory.source(), 100);
    EXPECT_TRUE(unreadWholeLines(input).empty()); // nothing read yet
    NavSample sample;
    ASSERT_EQ(readNavSample(input, sample), kComplete);
    const std::string_view lines = unreadWholeLines(input);
    EXPECT_EQ(lines, "2 1 2 3 4 5 6\n3 1 2 3 4 5 6\n");

    consumeWholeLines(input, 14, 1);
    EXPECT_EQ(input.line, 3u);
    EXPECT_EQ(unreadWholeLines(input), "3 1 2 3 4 5 6\n");
    ASSERT_EQ(readNavSample(input, sample), kComplete);
    EXPECT_EQ(sample.time, 3);
    EXPECT_EQ(input.line, 4u);
    EXPECT_TRUE(unreadWholeLines(input).empty()); // only a part of a line is left
    EXPECT_EQ(readNavSample(input, sample), kEnd);

    // Within a line, after a rest of line cut at 512 characters: nothing.
    const std::string longRest = "1 2 3 4 5 6 7" + std::string(600, '#') + "\n2 1 2 3 4 5 6\n";
    MemorySource second{longRest};
    NavInput cut(second.source(), 4096);
    ASSERT_EQ(readNavSample(cut, sample), kComplete);
    EXPECT_TRUE(unreadWholeLines(cut).empty());
}

// Lines read by the reader, sample by sample, each followed in the buffer by a long
// run of spaces within a sample: the search for the last line feed goes
// through each byte once, not once for every line read before it.
TEST(NavReader, WholeLinesAreSearchedForOnce) {
    std::string text;
    for (int block = 0; block < 3; ++block) {
        for (int i = 0; i < 3500; ++i) {
            text += "1 2 3 4 5 6 7 \n"; // read sample by sample, as the reader alone reads
        }
        text += "8 1 2 " + std::string(200'000, ' ') + "3 4 5 6\n";
    }
    MemorySource memory{text};
    NavInput input(memory.source());
    NavSample sample;
    int samples = 0;
    for (;;) {
        (void)unreadWholeLines(input); // as the conversion loop asks before each sample
        if (readNavSample(input, sample) != kComplete) {
            break;
        }
        ++samples;
    }
    EXPECT_EQ(samples, 3 * 3501);
    EXPECT_LE(input.buffer.searchedBytes, text.size());
}

// Inputs whose numbers, line ends and limits fall on every buffer edge.
std::vector<std::string> trickyInputs() {
    std::vector<std::string> inputs = {
        // plain lines: the scanner up to the buffer's edge, then the streaming number
        "12.5 1 2 3 4 5 6\n13 1 2 3 4 5 6\n",
        // blank lines first, a sample over two lines, a rest of line, no final LF
        "\n\n 12.5 1 2\n3 4 5 6 tail\n9 1 2 3 4 5 6",
        // numbers that stop early and leave text for the next; ends in a failure
        "1.2.3 1-2 1e5 2e- 2E+ .5 5.\n0x1A",
        // nine numbers, then signs and an exponent; white space at the very end
        "1 2 3 4 5 6 7 8 9\n+10 -1 2e3 3 4 5 6 ",
        // the input ends within a seventh number that has no digit
        "1 2 3 4 5 6 -",
        // the input ends within a seventh number that is out of range
        "1 2 3 4 5 6 1e999",
        // out of range with the line going on: a fault, not the end
        "1 2 3 4 5 6 7\n1e999 1\n",
        // a second sign: the first is taken alone and fails
        "1 2 3 4 5 6 7\n--5 1\n",
        // a thousand digits: more than are kept, the last ones matter
        "1 2 3 4 5 6 7\n" + std::string(100, '7') + "." + std::string(900, '1') + "e-1000 1 2 3 4 5 6\n",
        // a number of 300 digits, then the input ends within its sample
        "1 2 3 4 5 6 7\n" + std::string(300, '1') + "\n",
        // a rest of line of 511 characters with CR LF: the whole line goes
        "1 2 3 4 5 6 7" + std::string(511, '#') + "\r\n8 1 2 3 4 5 6\r\n",
        // 512 characters: only the line feed stays, as white space
        "1 2 3 4 5 6 7" + std::string(512, '#') + "\r\n8 1 2 3 4 5 6\r\n",
        // 600 digits: the cut leaves 88 of them as the next sample's first number
        "1 2 3 4 5 6 7" + std::string(600, '5') + "\r\n8 1 2 3 4 5 6\r\n",
        // lone CRs in a rest of line and between numbers, a CR at the very end
        "1 2 3 4 5 6 7\r" + std::string(510, '#') + "\r\n8\r1\r\r2 3 4 5 6\r",
        // one number per CR LF line, and a CR that the input ends after
        "\r\n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\r",
        // a run of CRs before the LF, a lone CR inside a rest of line, then a failure
        "1 2 3 4 5 6 7 " + std::string(30, '\r') + "\n2 1 2 3 4 5 6 abc\rdef\r\n3 x",
        // realistic lines with CR LF
        withCrLf("13.504166667 52.123456789 13.987654321 1234.56 -0.1234 1.2345 271.234\n"
                 "13.504722222 52.123456790 13.987654322 1234.57 -0.1235 1.2346 271.235\n"),
        // a byte-order mark: a fault before anything is stored
        std::string("\xEF\xBB\xBF") + "1 2 3 4 5 6 7\n",
        // a fault text cut at 40 bytes
        "1 2 3 4 5 6 7\n" + std::string(45, 'z') + "\n",
        // a sign and then points: the fault text is the sign and 39 of them
        "1 2 3 4 5 6 7\n1 2 3 -" + std::string(45, '.') + "\n",
    };
    return inputs;
}

TEST(NavReader, EveryBufferEdgeGivesTheSameSamples) {
    for (const std::string& text : trickyInputs()) {
        SCOPED_TRACE(withCrLf(text).substr(0, 60));
        const auto expected = referenceEvents(text);
        ASSERT_EQ(readEvents(text), expected);
        for (std::size_t chunk = 1; chunk <= 80; ++chunk) {
            for (std::size_t capacity :
                 {kMinimumInputCapacity, kMinimumInputCapacity + 1, std::size_t{100}}) {
                ASSERT_EQ(readEvents(text, chunk, capacity), expected)
                    << "chunk " << chunk << ", capacity " << capacity;
            }
        }
        ASSERT_EQ(readEvents(text, 4096, 4096), expected);
    }
}

// Random text made of what navigation files hold, and what they should not:
// numbers of every form, white space of every kind, CR LF pairs, long rests
// of lines, stray characters. The reader must agree with the reference.
TEST(NavReader, AgreesWithTheReferenceOnRandomText) {
    std::mt19937_64 random(11);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const char* const pieces[] = {"13.504166667",
                                  "52.12345679",
                                  "-0.1234",
                                  "+1.5",
                                  "1234.56",
                                  "0",
                                  "-0",
                                  "7",
                                  "1e3",
                                  "2e-",
                                  "1.2.3",
                                  ".5",
                                  "5.",
                                  "1e999",
                                  "1e-400",
                                  "abc",
                                  ",",
                                  "--5",
                                  "-",
                                  ".",
                                  "\x1a",
                                  "\xef\xbb\xbf",
                                  "123456789012345678901234",
                                  "0.000000000000000000001",
                                  "e5",
                                  "x"};
    const char* const gaps[] = {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\r", "\v\f", "\n\n", "\r\r\n"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t lines = 1 + pick(12);
        for (std::size_t line = 0; line < lines; ++line) {
            const std::size_t numbers = pick(10) < 8 ? 7 : pick(10);
            for (std::size_t n = 0; n < numbers; ++n) {
                text += pick(5) == 0 ? pieces[pick(std::size(pieces))]
                                     : std::to_string(pick(100000)) + "." + std::to_string(pick(1000));
                text += n + 1 < numbers ? gaps[pick(3) == 0 ? pick(std::size(gaps)) : 0] : "";
            }
            if (pick(6) == 0) {
                text += std::string(500 + pick(30), pick(2) == 0 ? '#' : ' ');
            }
            text += pick(3) == 0 ? "\r\n" : "\n";
        }
        if (pick(2) == 0) {
            text.resize(pick(text.size() + 1)); // cut anywhere
        }
        const auto expected = referenceEvents(text);
        ASSERT_EQ(readEvents(text), expected) << '"' << text << '"';
        ASSERT_EQ(readEvents(text, 1 + pick(100), kMinimumInputCapacity + pick(64)), expected)
            << '"' << text << '"';
    }
}

} // namespace

// What a sample's text was: each number as written and its line, the rest
// of the line thrown away, whatever the reads' sizes; and the way on after
// a malformed line.
TEST(NavReader, TheSampleTextOnRequest) {
    const std::string text =
        "1 +2.50 3\n4e0 5 6 .7 eight nine\n  x 8\n" + std::string(600, ' ') + "9 1 2 3 4 5 6\n";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        MemorySource memory{text, chunk};
        NavInput input(memory.source(), kMinimumInputCapacity);
        SampleText sampleText;
        input.text = &sampleText;
        NavSample sample;
        ASSERT_EQ(readNavSample(input, sample), ReadOutcome::Complete);
        EXPECT_EQ(sampleText.numbers, "1+2.5034e056.7");
        EXPECT_EQ(sampleText.count, 7u);
        EXPECT_EQ(sampleText.ends, (std::array<std::size_t, 7>{1, 6, 7, 10, 11, 12, 14}));
        EXPECT_EQ(sampleText.lines, (std::array<std::uint64_t, 7>{1, 1, 1, 2, 2, 2, 2}));
        EXPECT_EQ(sampleText.rest, " eight nine");
        EXPECT_FALSE(sampleText.restCut);
        EXPECT_EQ(sample.column7, 0.7);

        ASSERT_EQ(readNavSample(input, sample), ReadOutcome::Malformed);
        EXPECT_EQ(input.fault.line, 3u);
        EXPECT_EQ(sampleText.count, 0u);
        ASSERT_TRUE(skipRestOfLine(input));
        EXPECT_EQ(input.line, 4u);
        input.fault = {};
        ASSERT_EQ(readNavSample(input, sample), ReadOutcome::Complete);
        EXPECT_EQ(sampleText.lines[0], 4u);
        EXPECT_EQ(sample.time, 9.0);
        ASSERT_EQ(readNavSample(input, sample), ReadOutcome::EndOfInput);
        EXPECT_FALSE(skipRestOfLine(input));
    }
    // A rest beyond the 512 characters that the reader throws away.
    const std::string longRest = "1 2 3 4 5 6 7" + std::string(600, 'x') + "\n";
    MemorySource memory{longRest};
    NavInput input(memory.source());
    SampleText sampleText;
    input.text = &sampleText;
    NavSample sample;
    ASSERT_EQ(readNavSample(input, sample), ReadOutcome::Complete);
    EXPECT_TRUE(sampleText.restCut);
    EXPECT_EQ(sampleText.rest, std::string(512, 'x'));
}

namespace {

// A time with an exponent beyond 64 bits is out of range, read by the
// scanner (padded) and by the streaming number (at the end of the text),
// not taken for the value its wrapped exponent would give.
TEST(NavReader, AnExponentBeyondSixtyFourBitsIsOutOfRange) {
    const std::string line = "1e18446744073709551617 1 2 3 4 5 6\n";
    for (const std::string& text : {line, line + std::string(32, ' ')}) {
        const auto events = readEvents(text);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().outcome, kMalformed);
        EXPECT_EQ(events.front().fault, kRange);
        EXPECT_EQ(events.front().faultText, "1e18446744073709551617");
    }
}

} // namespace
