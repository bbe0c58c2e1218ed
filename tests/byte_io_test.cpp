#include "core/byte_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// A sink that keeps the size of each write, and fails the writes it is told
// to fail (by their number, from 0), taking nothing of them.
struct RecordingSink {
    std::vector<std::size_t> writes;
    std::vector<unsigned char> bytes;
    std::vector<std::size_t> failing;

    ByteSink sink() { return {&RecordingSink::write, this}; }

    static int write(void* context, const unsigned char* data, std::size_t size) {
        auto& self = *static_cast<RecordingSink*>(context);
        const std::size_t number = self.writes.size();
        self.writes.push_back(size);
        for (const std::size_t f : self.failing) {
            if (f == number) {
                return ENOSPC;
            }
        }
        self.bytes.insert(self.bytes.end(), data, data + size);
        return 0;
    }
};

void put(OutputBuffer& output, std::size_t size, unsigned char byte) {
    unsigned char* const at = output.room(size);
    std::memset(at, byte, size);
    output.commit(size);
}

// The buffer fills to the last byte before it writes: a piece that just
// fits does not flush it, and each write is of what was held, in order.
TEST(OutputBuffer, WritesOnlyWhenFullAndInOrder) {
    RecordingSink recording;
    OutputBuffer output(recording.sink(), 12);
    put(output, 4, 1);
    put(output, 4, 2);
    put(output, 4, 3); // fills it exactly
    EXPECT_TRUE(recording.writes.empty());
    EXPECT_EQ(output.freeRoom(), 0u);
    put(output, 4, 4);
    EXPECT_EQ(recording.writes, (std::vector<std::size_t>{12}));
    put(output, 8, 5); // 4 + 8 = 12: fits without a write
    EXPECT_EQ(recording.writes, (std::vector<std::size_t>{12}));
    EXPECT_EQ(output.flush(), 0);
    EXPECT_EQ(output.flush(), 0); // nothing held: nothing written
    EXPECT_EQ(recording.writes, (std::vector<std::size_t>{12, 12}));
    const std::vector<unsigned char> expected = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(recording.bytes, expected);
}

// After a failed write nothing more reaches the sink, even one that would
// take it: a file would otherwise get a gap, and the failure would be lost.
TEST(OutputBuffer, WritesNothingAfterAFailedWrite) {
    RecordingSink recording;
    recording.failing = {0};
    OutputBuffer output(recording.sink(), 8);
    put(output, 8, 1);
    put(output, 8, 2); // the first write fails
    EXPECT_EQ(output.error(), ENOSPC);
    put(output, 8, 3);
    put(output, 8, 4);
    EXPECT_EQ(output.flush(), ENOSPC);
    EXPECT_EQ(output.flush(), ENOSPC);
    EXPECT_EQ(recording.writes, (std::vector<std::size_t>{8}));
    EXPECT_TRUE(recording.bytes.empty());
    EXPECT_EQ(output.error(), ENOSPC);
}

// Items written over a blank hold its fixed bytes in every write, across
// flushes, where the writer sets only its own bytes; whole items committed
// over places not yet laid keep them too. The blank is laid as far as asked,
// a few items first and then doubling, never past the last whole item.
TEST(OutputBuffer, ItemsOverABlankKeepItsFixedBytes) {
    for (const std::size_t capacity : {std::size_t{30}, std::size_t{31}, std::size_t{3000}}) {
        SCOPED_TRACE(capacity);
        RecordingSink recording;
        OutputBuffer output(recording.sink(), capacity);
        const std::vector<unsigned char> blank = {7, 0, 9};
        output.setBlank(blank);
        std::vector<unsigned char> expected;
        for (unsigned char i = 0; i < 250; ++i) {
            unsigned char* const at = output.room(3);
            if (i % 7 == 3) { // a whole item, as the reader writes one
                at[0] = 7;
                at[1] = i;
                at[2] = 9;
                output.commit(3);
            } else {
                const std::size_t room = output.blankRoom();
                ASSERT_GE(room, 3u);
                ASSERT_EQ(room % 3, 0u);
                ASSERT_LE(room, capacity / 3 * 3);
                const std::size_t items = std::min<std::size_t>(room / 3, 250 - i);
                for (std::size_t k = 0; k < items; ++k) {
                    at[3 * k + 1] = static_cast<unsigned char>(i + k);
                }
                output.commit(3 * items);
                i = static_cast<unsigned char>(i + items - 1);
            }
        }
        ASSERT_EQ(output.flush(), 0);
        for (unsigned i = 0; i < 250; ++i) {
            expected.insert(expected.end(), {7, static_cast<unsigned char>(i), 9});
        }
        EXPECT_EQ(recording.bytes, expected);
    }
}

} // namespace
