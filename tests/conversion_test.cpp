#include "core/attitude_record.hpp"
#include "core/conversion.hpp"
#include "core/kernels/kernel_conversion.hpp"
#include "memory_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Converted {
    ConversionResult result;
    std::vector<unsigned char> bytes;
    std::string line;
};

// The encoder's bytes for one sample.
std::vector<unsigned char> recordBytes(std::int32_t day, const NavSample& sample) {
    std::vector<unsigned char> bytes(kAttitudeRecordSize);
    writeAttitudeRecord(bytes.data(), day, sample);
    return bytes;
}

// The conversion of what memory gives, in reads of its chunk, with a line
// kernel or none.
Converted convertWith(MemorySource memory, std::int32_t day, std::size_t sinkRoom, const LineKernel* kernel) {
    NavInput input(memory.source(), kMinimumInputCapacity);
    MemorySink sink;
    sink.room = sinkRoom;
    OutputBuffer output(sink.sink(), 2 * kAttitudeRecordSize);
    TimeSpan span;
    const ConversionResult result = convertWithKernel(input, output, day, span, kernel);
    return {result, sink.bytes, spanLine(span)};
}

// The conversion with the kernel that runs choose (none where a build runs
// the reader alone); every other kernel that
// this host runs, and none, must end the same run the same way (so each
// case here holds for each of them, in one build).
Converted convertFrom(const MemorySource& memory, std::int32_t day,
                      std::size_t sinkRoom = static_cast<std::size_t>(-1)) {
    Converted chosen = convertWith(memory, day, sinkRoom, chosenLineKernel());
    std::vector<const LineKernel*> roads{nullptr};
    for (const LineKernel* kernel : lineKernels()) {
        if (lineKernelRuns(*kernel)) {
            roads.push_back(kernel);
        }
    }
    for (const LineKernel* road : roads) {
        SCOPED_TRACE(road != nullptr ? road->name : "no kernel");
        const Converted c = convertWith(memory, day, sinkRoom, road);
        EXPECT_EQ(c.result.outcome, chosen.result.outcome);
        EXPECT_EQ(c.result.records, chosen.result.records);
        EXPECT_EQ(c.result.inputFault.line, chosen.result.inputFault.line);
        EXPECT_EQ(c.result.inputFault.error, chosen.result.inputFault.error);
        EXPECT_EQ(c.result.writeError, chosen.result.writeError);
        EXPECT_EQ(c.bytes, chosen.bytes);
        EXPECT_EQ(c.line, chosen.line);
    }
    return chosen;
}

Converted convertText(std::string_view text, std::int32_t day,
                      std::size_t sinkRoom = static_cast<std::size_t>(-1)) {
    return convertFrom({text, 7}, day, sinkRoom);
}

TEST(Conversion, TheRoadOfOneLine) {
    const Converted c = convertText("10.5 1 2 3 4 5 6\n", 123);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::Completed);
    EXPECT_EQ(c.result.records, 1u);
    EXPECT_EQ(c.bytes, recordBytes(123, {10.5, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(c.line, "1030 0_1030 0\n");
}

TEST(Conversion, DropsZeroTimesAndKeepsInputOrder) {
    const std::string text = "12 1 2 3 4 5 6\n0 1 1 1 1 1 1\n-0 1 1 1 1 1 1\n0.000 1 1 1 1 1 1\n"
                             "9.5 7 8 9 10 11 12\n13 1 2 3 4 5 6\n14 1 2 3 4 5 6\n";
    const Converted c = convertText(text, 7);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::Completed);
    ASSERT_EQ(c.bytes.size(), 4 * kAttitudeRecordSize); // through several flushes
    const auto second = recordBytes(7, {9.5, 7, 8, 9, 10, 11, 12});
    EXPECT_TRUE(std::equal(second.begin(), second.end(), c.bytes.begin() + kAttitudeRecordSize));
    EXPECT_EQ(c.line, " 930 0_14 0 0\n");
    EXPECT_EQ(convertText("0 1 2 3 4 5 6\n", 1).line, "24 036_ 0 0-36\n");
}

TEST(Conversion, StopsAtAFaultKeepingTheRecordsBefore) {
    Converted c = convertText("1 2 3 4 5 6 7\n2 2 3 4 5 6 7\n3 2 x\n4 2 3 4 5 6 7\n", 1);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::Malformed);
    EXPECT_EQ(c.bytes.size(), 2 * kAttitudeRecordSize);

    c = convertText("1 2 3 4 5 6 7\n2 2 3 4 5 6 7\n3 2 3", 1);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::Completed); // a sample cut short is dropped
    EXPECT_EQ(c.bytes.size(), 2 * kAttitudeRecordSize);
}

TEST(Conversion, AFailedReadKeepsItsLine) {
    // The read fails after three whole lines and part of the fourth.
    const Converted c = convertFrom({"1 2 3 4 5 6 7\n2 2 3 4 5 6 7\n\n3 2 3 4 5 6 7\n4 2 3", 5, true}, 1);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::ReadFailed);
    EXPECT_EQ(c.result.inputFault.line, 5u);
    EXPECT_EQ(c.result.inputFault.error, EIO);
    EXPECT_EQ(c.bytes.size(), 3 * kAttitudeRecordSize); // the records before it are kept
}

// A disk or network file failing within a line: the read fails after 27
// bytes, within the second line's "67". No record comes from the cut "6".
TEST(Conversion, AReadFailingWithinALineWritesNoRecordForIt) {
    const std::string_view text = "5 1 2 3 4 5 6\n5 1 2 3 4 5 67\n";
    const Converted c = convertFrom({text.substr(0, 27), 1 << 20, true}, 1);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::ReadFailed);
    EXPECT_EQ(c.result.inputFault.line, 2u);
    EXPECT_EQ(c.result.records, 1u);
    EXPECT_EQ(c.bytes, recordBytes(1, {5, 1, 2, 3, 4, 5, 6}));
}

TEST(Conversion, AFailedWriteEndsTheRun) {
    std::string text;
    for (int i = 1; i <= 10; ++i) {
        text += std::to_string(i) + " 1 2 3 4 5 6\n";
    }
    const Converted c = convertText(text, 1, 3 * kAttitudeRecordSize + 5);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::WriteFailed);
    EXPECT_EQ(c.bytes.size(), 3 * kAttitudeRecordSize + 5); // what was written stays
    EXPECT_LT(c.result.records, 10u);
}

} // namespace

namespace {

// With every line kernel and none: a time whose exponent is beyond 64 bits
// stops the run as out of range at its line, and gives no record (wrapped
// round, the exponent would make it a time of 10).
TEST(Conversion, AnExponentBeyondSixtyFourBitsIsOutOfRange) {
    const Converted c = convertText("5 1 2 3 4 5 6\n1e18446744073709551617 1 2 3 4 5 6\n6 1 2 3 4 5 6\n", 1);
    EXPECT_EQ(c.result.outcome, ConversionOutcome::Malformed);
    EXPECT_EQ(c.result.inputFault.kind, ReadFault::Kind::OutOfRange);
    EXPECT_EQ(c.result.inputFault.line, 2u);
    EXPECT_EQ(c.result.records, 1u);
    EXPECT_EQ(c.bytes, recordBytes(1, {5, 1, 2, 3, 4, 5, 6}));
}

} // namespace
