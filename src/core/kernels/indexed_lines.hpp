#pragma once

// The driver of a vector kernel: the lines of a stretch of text,
// a chunk at a time in three passes: index the ends of the numbers (the first
// space, tab or line feed of each run of them), 64 bytes at a time; read the
// numbers of a batch of lines, each line finding its seven numbers in the
// index without a scan; write the batch's records. A kernel brings the two
// steps that its instruction set does (InstructionSetSteps); the driver, the
// index and the shapes of a number are plain C++ and the same for every
// kernel.
//
// A vector kernel reads the plain and the spaced lines of the common form
// (line_kernel.hpp says which they are), and a plain line of longer numbers
// among them by its long reading (takeLongLine: 17 digits, exponents). In
// the plain and spaced readings each number comes from one 16-byte load.
// Its shape, the place of its point and its length, says from a table
// whether it is of the plain form and how to read it. Its digits make a
// 15-digit integer X, the digits first and zeros after them: X = w * 10^(15 -
// digits), so w / 10^f is X / 10^(15 - integer digits), both exact doubles,
// one division: decimalToDouble's first step, the same correctly rounded
// value, four numbers at a time. (Each number's integer handed to
// decimalToDouble instead made the kernel's shapes 15 to 19 % slower end to
// end; dividing the vector's integers one at a time cost nothing: the
// division is not what the vector saves, the passage through 64-bit
// integers is.)

#include "core/kernels/scalar_kernel.hpp"
#include "core/nav_reader.hpp"
#include "core/number/powers_of_ten.hpp"
#include "core/white_space.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>

// A chunk is indexed, then its lines are read: small enough that its bytes
// stay in the first-level cache from the one pass to the other. The first
// chunk of a call is smaller, and each next one twice as large: where lines
// of other forms come often, the index of a chunk is mostly wasted.
inline constexpr std::size_t kChunkSize = 4096;
inline constexpr std::size_t kFirstChunkSize = 256;
inline constexpr std::size_t kBlockSize = 64;
// The index takes a group of offsets at a time and may write this many
// beyond the last.
inline constexpr std::size_t kIndexSlack = 8;
// A number's bytes after its sign are read with one load of this size.
inline constexpr std::ptrdiff_t kNumberLoad = 16;
// The long reading's load of a number, for 17 digits and an exponent.
inline constexpr std::ptrdiff_t kLongNumberLoad = 32;
// The long lines in a row that the long reading takes; the next ones go to
// the scalar reference.
inline constexpr unsigned kLongRun = 2;

// Appends base + i to the index for each bit i set in bits, in order, and
// returns the new count. A group of eight at a time with no branch per bit:
// past the last bit the group writes offsets beyond the block, which the
// count leaves out. The first group is written whatever the bits (a block
// of text has eight separators or fewer, but for short numbers): no branch
// at all where they fit it.
inline std::size_t appendOffsets(std::uint32_t* index, std::size_t count, std::uint32_t base,
                                 std::uint64_t bits) {
    const auto found = static_cast<std::size_t>(std::popcount(bits));
    std::uint32_t* at = index + count;
    std::size_t group = 0;
    do {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            at[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
            // Without this the compiler branches out of the group where the
            // bits run out, a branch that goes wrong about once a block.
            asm("" : "+r"(bits));
        }
        at += 8;
        group += 8;
    } while (group < found);
    return count + found;
}

// A body's shape: its length, and the place of its first point, the count
// of the bytes before it among the 32 from the body's first (32 where none
// is there). A place at or past the length is no point of the body: the
// points of the number after it do not count. Every length from kLongBody on
// is one shape, never of the plain form.
struct alignas(32) BodyShape {
    std::array<std::uint8_t, 16> pack; // a shuffle: the digits to the front, the point left out
    std::array<double, 2> divisors;    // +10^(15 - integer digits) and its negative;
                                       // NaN where the body is not of the plain form
};

inline constexpr unsigned kLongBody = 17;
inline constexpr std::size_t kShapeLengths = kLongBody + 1;
inline constexpr std::size_t kShapePlaces = 33; // a count of trailing zeros of 32 bits

// The shapes by place, then length: a body of the plain form read at full
// speed is at most kLongBody long, and its place is a count of trailing zero
// bits, so its shape is found with no clamp.
inline constexpr auto kBodyShapes = [] {
    std::array<BodyShape, kShapePlaces * kShapeLengths> shapes{};
    for (unsigned place = 0; place < kShapePlaces; ++place) {
        for (unsigned length = 0; length <= kLongBody; ++length) {
            BodyShape& shape = shapes[place * kShapeLengths + length];
            const unsigned point = std::min(place, length); // the integer digits
            const unsigned digits = length - (point < length ? 1 : 0);
            if (length > 16 || digits < 1 || digits > 15) {
                shape.divisors = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::quiet_NaN()};
                continue;
            }
            shape.divisors = {kExactPowersOfTen[15 - point], -kExactPowersOfTen[15 - point]};
            for (unsigned byte = 0; byte < 16; ++byte) {
                shape.pack[byte] =
                    byte >= digits ? 0x80 : static_cast<std::uint8_t>(byte + (byte >= point ? 1 : 0));
            }
        }
    }
    return shapes;
}();

// The shape of a body of a length at most kLongBody, with its first point at
// that place.
inline const BodyShape& bodyShape(unsigned length, unsigned place) {
    return kBodyShapes[place * kShapeLengths + length];
}

// What a number's first byte says of its sign, from a table rather than by
// comparisons: the length of the sign (0 or 1), and which of a shape's
// divisors to take (1, the negative one, for a minus).
struct Sign {
    unsigned length;
    unsigned divisor;
};

inline constexpr auto kSignBytes = [] {
    std::array<std::array<std::uint8_t, 2>, 256> signs{};
    signs['+'] = {1, 0};
    signs['-'] = {1, 1};
    return signs;
}();

inline Sign signOf(const char* start) {
    const std::array<std::uint8_t, 2>& sign = kSignBytes[static_cast<unsigned char>(*start)];
    return {sign[0], sign[1]};
}

// What a kernel brings to the driver, both steps free of branches on the
// text (but for one that refuses a line early):
// - separatorBits(block): of the 64 bytes at block, bit i set where byte i
//   is a space, a tab or a line feed;
// - takeLine<spaced>(line, chunk, ends, values): the seven numbers of the
//   line that starts at line and whose numbers end at chunk + ends[0 to 6],
//   into values; not zero where one of them is not of the plain form. Where
//   spaced, each number starts at the first byte that is not a space or tab
//   among the 16 from the line's start or from the separator before it. It
//   reads those 16 bytes and the 16 from each number's first byte after its
//   sign, and nothing more. Where plain, each number starts right after the
//   entry before its own (ends[-1] is the line feed before the line, -1 as
//   an unsigned where that is the byte before the chunk), and the reading
//   itself refuses a line feed among ends[0 to 5] and a number longer than
//   kLongBody bytes, sign and all, before it reads more than the four bytes
//   from each of those entries and from each number's first byte (no
//   further than its numbers' loads);
// - takeLongLine(chunk, ends, values): the line's numbers found as the
//   plain reading finds them, each of up to kScannedDigits digits and with
//   an exponent of up to three digits or none; not zero where a separator
//   among ends[0 to 5] is a line feed, a number starts with a blank, or one
//   is not of that form. It reads the first byte after each of ends[-1 to
//   5], the one at each of ends[0 to 5], and kLongNumberLoad bytes from
//   each number's first byte after its sign.
template <class Reader>
concept InstructionSetSteps = requires(const char* text, const std::uint32_t* ends, LineValues& values) {
    { Reader::separatorBits(text) } -> std::same_as<std::uint64_t>;
    { Reader::template takeLine<false>(text, text, ends, values) } -> std::same_as<unsigned>;
    { Reader::template takeLine<true>(text, text, ends, values) } -> std::same_as<unsigned>;
    { Reader::takeLongLine(text, ends, values) } -> std::same_as<unsigned>;
};

// Lines read at a time before their records are written: the two loops each
// run without waiting on the other.
inline constexpr std::size_t kBatchLines = 32;

// The ways a vector kernel reads a line, the second taking more than the
// first: plain and spaced lines.
enum class Reading { plain, spaced };

// What became of a line that the index was asked for.
enum class IndexedLine {
    taken,   // its numbers read, and the index moved past its line feed
    refused, // not of the reading's form (as far as the vector kernel sees)
    beyond,  // the index ends before its line feed, or a number's load would pass the text
};

// The longest line that the index takes, in entries: seven for the numbers'
// ends (the seventh the line feed where there is no rest), and more for
// the columns of a rest.
inline constexpr std::size_t kMaxLineEntries = 16;

// Reads the numbers of the line that starts at start, whose entries in the
// index start at cursor, in that reading; moves cursor past its line feed
// when it takes the line. A line of seven columns takes seven entries: six
// blanks, then its line feed; one with a rest after its seventh number (an
// eighth column, say) takes more, up to the first line feed: the rest is the
// reader's to throw away, and only its length matters. So a line with a rest
// costs the lines after it nothing: each is found from the line feed of the
// one before.
//
// A line that the reading refuses the long reading tries (17 digits,
// exponents), where its loads stay within the text, unless the last
// kLongRun lines that a vector reading took were its own (longRun, which
// each line taken sets): a long line among others costs no way out to the
// scalar reference and back, but the reference reads a run of them faster
// than the long reading does, and takes them in stretches.
template <InstructionSetSteps Isa, Reading reading>
inline IndexedLine takeIndexedLine(const char* chunk, const std::uint32_t*& cursor, const std::uint32_t* end,
                                   std::uint32_t loadLimit, const char* start, LineValues& values,
                                   unsigned& longRun) {
    const std::uint32_t* const ends = cursor;
    if (end - ends < static_cast<std::ptrdiff_t>(kColumns)) {
        return IndexedLine::beyond;
    }
    const auto takenLong = [&] {
        if (longRun == kLongRun ||
            ends[kColumns - 1] + static_cast<std::uint32_t>(kLongNumberLoad - kNumberLoad) > loadLimit ||
            Isa::takeLongLine(chunk, ends, values) != 0) {
            return false;
        }
        ++longRun;
        return true;
    };
    // Most plain lines have no rest: the seventh entry is their line feed.
    // The plain reading itself refuses a line feed among the first six, and
    // a number too long.
    if (reading == Reading::plain && chunk[ends[kColumns - 1]] == '\n' && ends[kColumns - 1] <= loadLimit) {
        if (Isa::template takeLine<false>(start, chunk, ends, values) != 0) {
            if (!takenLong()) {
                return IndexedLine::refused;
            }
        } else {
            longRun = 0;
        }
        cursor = ends + kColumns;
        return IndexedLine::taken;
    }
    // Space and tab have bit 1 clear, the line feed has it set.
    unsigned separators = 0;
#pragma GCC unroll 6
    for (std::size_t column = 0; column + 1 < kColumns; ++column) {
        separators |= static_cast<unsigned char>(chunk[ends[column]]);
    }
    if ((separators & 2) != 0) {
        return IndexedLine::refused;
    }
    std::size_t feed = kColumns - 1;
    unsigned faults = 0;
    // Only the first separator of a run is indexed: a line feed may hide in
    // a run of the rest, which no number's reading would see. There, runs
    // of one separator only.
    while (chunk[ends[feed]] != '\n') {
        const char after = chunk[ends[feed] + 1];
        faults |= (after == ' ' || after == '\t' || after == '\n') ? 1 : 0;
        if (++feed == kMaxLineEntries) {
            return IndexedLine::refused;
        }
        if (ends + feed == end) {
            return IndexedLine::beyond;
        }
    }
    if (ends[feed] > loadLimit) {
        return IndexedLine::beyond;
    }
    faults |= (ends[feed] - ends[kColumns - 1] >= kRestOfLineLimit ? 1 : 0);
    if (faults != 0) {
        return IndexedLine::refused;
    }
    // A line of longer numbers (17 digits, exponents) met while the spaced
    // reading holds the chunk mostly shows one as its second number, right
    // after the first separator and longer than any that the spaced reading
    // takes: the long reading's at once.
    const bool longSecond =
        reading == Reading::spaced && ends[1] - ends[0] > kLongBody + 1 && !isBlank(chunk[ends[0] + 1]);
    if (longSecond || Isa::template takeLine<reading == Reading::spaced>(start, chunk, ends, values) != 0) {
        if (!takenLong()) {
            return IndexedLine::refused;
        }
    } else {
        longRun = 0;
    }
    cursor = ends + feed + 1;
    return IndexedLine::taken;
}

// The lines of [first, last), a chunk at a time in three passes: index the
// ends of the numbers; read the numbers of a batch of lines; write their
// records. The first line goes to the scalar reference, so that a call on a
// line of another form costs no more than that line. So does a line that
// every vector reading refuses (one of the common form that is neither
// plain, spaced nor long, or a long one after kLongRun of them), and the
// lines after it go on from the index where its line feed is there; where
// lines keep being refused, the scalar reference takes the next ones
// without a vector reading first, twice as many each time (up to a batch).
// Near last, where a block or a number's load would pass it, the scalar
// kernel takes the rest. Where told, each line's ends go to ends
// (LineEnds), from the index where the line was read there.
template <InstructionSetSteps Isa, RecordForm form, bool told = false>
inline KernelStop convertIndexedLines(const char* first, const char* last, unsigned char* out,
                                      std::size_t room, std::int32_t day, TimeSpan& span,
                                      [[maybe_unused]] LineEnds* ends = nullptr) {
    static_assert(!told || form == RecordForm::overBlank);
    std::size_t records = 0;
    // The scalar reference's lines from `from` on, want of them at most,
    // after the records so far.
    const auto scalarLines = [&](const char* from, std::size_t want, TimeSpan& into) {
        unsigned char* const at = out + records * kAttitudeRecordSize;
        if constexpr (told) {
            return convertLinesScalarTold(from, last, at, want, day, into, ends + records, first);
        } else {
            return convertLinesScalar<form>(from, last, at, want, day, into);
        }
    };
    const KernelStop head = scalarLines(first, std::min<std::size_t>(room, 1), span);
    if (head.records == 0) {
        return head;
    }
    TimeSpan bounds = span;
    const char* line = head.stop;
    records = head.records;
    // Offsets in the chunk of its numbers' ends, after one entry for the
    // line feed before the chunk (at offset -1, as an unsigned wraps): so
    // each line's first number, as every other, starts after the entry
    // before its own.
    std::array<std::uint32_t, 1 + kChunkSize + kIndexSlack> index;
    index[0] = std::numeric_limits<std::uint32_t>::max();
    std::array<LineValues, kBatchLines> batch;
    std::array<std::uint32_t, kBatchLines> feeds; // each batch line's line feed, in the chunk
    [[maybe_unused]] std::array<std::uint32_t, kBatchLines> numbersEnds; // where told: the seventh's ends
    const auto stopAt = [&](const char* stop) {
        span = bounds;
        return KernelStop{stop, records};
    };
    std::size_t chunkSize = kFirstChunkSize;
    std::size_t refusedRun = 0; // lines running that every vector reading refused
    unsigned longRun = 0;       // the lines running that the long reading took
    while (records < room) {
        const char* const chunk = line;
        const std::size_t planned = chunkSize;
        const std::size_t size =
            std::min(planned, static_cast<std::size_t>(last - chunk) / kBlockSize * kBlockSize);
        chunkSize = std::min(2 * chunkSize, kChunkSize);
        // A separator that follows another is not indexed: the byte before
        // the chunk is the line feed of the line before. Where none does, no
        // number follows a run of blanks and no line starts with one: the
        // spaced reading would read each line as the plain one does.
        std::size_t entries = 0;
        std::uint64_t follows = 1;
        std::uint64_t runs = 0;
        for (std::size_t block = 0; block < size; block += kBlockSize) {
            const std::uint64_t separators = Isa::separatorBits(chunk + block);
            const std::uint64_t following = separators & ((separators << 1) | follows);
            runs |= following;
            entries = appendOffsets(index.data() + 1, entries, static_cast<std::uint32_t>(block),
                                    separators & ~following);
            follows = separators >> 63;
        }
        // The numbers' loads must not pass last.
        const auto loadLimit =
            static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(last - chunk - kNumberLoad, 0));
        const std::uint32_t* cursor = index.data() + 1;
        const std::uint32_t* const end = cursor + entries;
        // A line that one reading refuses is tried in the next; the reading
        // that takes it reads the chunk's lines after it.
        Reading reading = Reading::plain;
        bool inChunk = true;
        while (inChunk && records < room) {
            const std::size_t count = std::min(room - records, kBatchLines);
            std::size_t taken = 0;
            IndexedLine outcome = IndexedLine::taken;
            const auto startOf = [&] { return chunk + static_cast<std::uint32_t>(cursor[-1] + 1); };
            if (reading == Reading::plain) {
                while (taken < count) {
                    [[maybe_unused]] const std::uint32_t* const lineEntries = cursor;
                    outcome = takeIndexedLine<Isa, Reading::plain>(chunk, cursor, end, loadLimit, startOf(),
                                                                   batch[taken], longRun);
                    if (outcome != IndexedLine::taken) {
                        break;
                    }
                    if constexpr (told) {
                        numbersEnds[taken] = lineEntries[kColumns - 1];
                    }
                    feeds[taken++] = cursor[-1];
                }
            }
            if (reading == Reading::spaced || (outcome == IndexedLine::refused && runs != 0)) {
                while (taken < count) {
                    [[maybe_unused]] const std::uint32_t* const lineEntries = cursor;
                    outcome = takeIndexedLine<Isa, Reading::spaced>(chunk, cursor, end, loadLimit, startOf(),
                                                                    batch[taken], longRun);
                    if (outcome != IndexedLine::taken) {
                        break;
                    }
                    reading = Reading::spaced;
                    if constexpr (told) {
                        numbersEnds[taken] = lineEntries[kColumns - 1];
                    }
                    feeds[taken++] = cursor[-1];
                }
            }
            for (std::size_t i = 0; i < taken; ++i) {
                if (!acceptLine<form>(batch[i], out + records * kAttitudeRecordSize, day, bounds)) {
                    return stopAt(line);
                }
                if constexpr (told) {
                    const auto offset = static_cast<std::uint32_t>(chunk - first);
                    ends[records] = {offset + numbersEnds[i], offset + feeds[i]};
                }
                line = chunk + feeds[i] + 1;
                ++records;
            }
            if (taken != 0) {
                refusedRun = 0;
            }
            if (outcome == IndexedLine::beyond) {
                // Not one line in the chunk: near last, or a line longer
                // than the largest chunk.
                if (line == chunk && (size < planned || planned == kChunkSize)) {
                    span = bounds;
                    const KernelStop rest = scalarLines(line, room - records, span);
                    return {rest.stop, records + rest.records};
                }
                break; // index from this line on, a larger chunk where none was taken
            }
            if (outcome == IndexedLine::taken || records == room) {
                continue;
            }
            // Every reading refused the line: the scalar reference takes it,
            // and where lines keep being refused, the next ones too.
            ++refusedRun;
            const std::size_t stretch =
                refusedRun < 3
                    ? 0
                    : std::min(kBatchLines, std::size_t{1} << std::min<std::size_t>(refusedRun - 3, 5));
            const std::size_t want = std::min(room - records, 1 + stretch);
            const KernelStop run = scalarLines(line, want, bounds);
            records += run.records;
            line = run.stop;
            if (run.records < want) {
                return stopAt(line);
            }
            // On from the index where the line feed before line is in it;
            // else (blanks before it) from a small chunk there.
            while (cursor != end && chunk + *cursor + 1 < line) {
                ++cursor;
            }
            if (cursor == end || chunk + *cursor + 1 != line) {
                chunkSize = kFirstChunkSize;
                inChunk = false;
            } else {
                ++cursor;
            }
        }
    }
    span = bounds;
    const KernelStop rest = scalarLines(line, room - records, span);
    return {rest.stop, records + rest.records};
}
