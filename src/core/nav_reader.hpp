#pragma once

// The navigation text reader: readNavSample takes the next sample from the
// input, call after call, and says how it went; when it stops short, the
// input's fault says why and where.

#include "core/byte_io.hpp"
#include "core/nav_sample.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class ReadOutcome { Complete, EndOfInput, Malformed };

// Bytes of a failed number's text that a fault keeps.
inline constexpr std::size_t kFaultTextLimit = 40;

// What stopped the reader before the end of its input: a number that cannot
// be read (the outcome was Malformed), or a read that failed (the input then
// counts as ended: EndOfInput). A plain value, copied as it is into the
// result of a run.
struct ReadFault {
    enum class Kind { None, NotANumber, OutOfRange, ReadFailed };
    Kind kind = Kind::None;
    std::uint64_t line = 0; // where the failed number begins, or the line being read when a read failed
    std::string text;       // of a failed number: what it took and what follows up to white space,
                            // at most kFaultTextLimit bytes of it
    bool textCut = false;   // the text went on beyond those bytes
    int error = 0;          // of a failed read: the system error number
};

// The most characters of a line after its seventh number that the reader
// throws away; what lies beyond them begins the next sample.
inline constexpr std::size_t kRestOfLineLimit = 512;

inline constexpr std::size_t kDefaultInputCapacity = std::size_t{1} << 18;
inline constexpr std::size_t kMinimumInputCapacity = 64;

namespace nav_detail {

// The reader's buffer, for the reader and a line kernel only. It holds:
// - storage: capacity bytes for text, and one more for the sentinel.
// - [next, last): the text not yet read, CR LF pairs already turned into LF;
//   storage <= next <= last <= storage + capacity. *last is kSentinel, which
//   ends any number and any white space, so that the scanner and the
//   reader's loops need no bounds check per byte.
// - crHeld: the last read ended with a CR, which is not in the buffer; the
//   next read shows whether an LF follows it (then the pair is one LF) or not
//   (then it is an ordinary character).
// - offset: the position of storage[0] in the text as read.
// - sourceDone: the source gave its end or an error and is not called again.
//   With sourceDone, no CR held and next == last, the input has ended.
// - atLineStart: next stands at the start of a line.
// - searchedTo, wholeLinesEnd: what unreadWholeLines has learnt, as
//   positions in the text as read (they survive the moves of a refill): the
//   text before searchedTo has been searched for line feeds, and none lies in
//   [wholeLinesEnd, searchedTo). So each byte is searched once, however often
//   the reader asks while a long line stays unread.
// - searchedBytes: the bytes those searches went through, for the tests.
// - readFailure: the read that failed, if one did, even where a failed
//   number was the input's fault already (its text is read on to quote it):
//   a reader that goes on after that number must still meet the failure.
inline constexpr char kSentinel = '\0';

struct InputBuffer {
    InputBuffer(ByteSource byteSource, std::size_t textCapacity);

    ByteSource source;
    std::size_t capacity;
    std::unique_ptr<char[]> storage;
    const char* next;
    char* last;
    std::uint64_t offset = 0;
    bool crHeld = false;
    bool sourceDone = false;
    bool atLineStart = true;
    std::uint64_t searchedTo = 0;
    std::uint64_t wholeLinesEnd = 0;
    std::uint64_t searchedBytes = 0;
    ReadFault readFailure;
};

} // namespace nav_detail

// Bytes of a sample's numbers' texts that SampleText keeps.
inline constexpr std::size_t kSampleTextLimit = 4096;

// Where a sample's numbers stood and how they were written, for a reader of
// the text that looks at more than the values (trelvo-check): filled by
// readNavSample when the input points at one, whatever the outcome.
struct SampleText {
    std::string numbers;                  // the texts of the numbers read, one after another
    std::array<std::size_t, 7> ends{};    // where each number's text ends in numbers
    std::array<std::uint64_t, 7> lines{}; // the line each number stands on
    std::size_t count = 0;                // the numbers read (and stored) by the last call
    bool cut = false;                     // the texts went beyond kSampleTextLimit: numbers is not whole
    std::string rest;                     // Complete: the rest of the seventh number's line as thrown away,
                                          // without its line feed
    bool restCut = false;                 // that rest ran to its 512 characters with no line feed
};

// The navigation text input over a byte source. It owns no file; the run does.
struct NavInput {
    explicit NavInput(ByteSource source, std::size_t capacity = kDefaultInputCapacity);

    std::uint64_t line = 1;     // the line the reader stands on: line feeds read so far, plus one
    ReadFault fault;            // Kind::None until something stops the reader, then kept
    SampleText* text = nullptr; // when set, each read describes its sample here
    nav_detail::InputBuffer buffer;
};

// Reads the next sample: its seven numbers, and then the rest of the line of
// the seventh, up to kRestOfLineLimit characters. On EndOfInput and Malformed the numbers
// read before the stop are stored and the other fields keep their values.
// A sample is Complete only from text read whole: when a read fails before
// the line feed that ends its rest of line (or its kRestOfLineLimit characters) was read,
// its last number may be cut, and it ends the input instead.
ReadOutcome readNavSample(NavInput& input, NavSample& sample);

// For a reader that goes on after a Malformed sample: throws away the rest
// of the line the reader stands on, up to and including its line feed,
// however long it is, showing each piece thrown away (without the line
// feed) to seen, when given. Returns false when the input ended first. A
// failed number stays the input's fault.
bool skipRestOfLine(NavInput& input, void (*seen)(void* context, std::string_view bytes) = nullptr,
                    void* context = nullptr);

// For a line kernel that converts whole lines ahead of the reader. When the
// reader stands at the start of a line, the unread whole lines in its buffer:
// from the read position to just after the last line feed buffered. Empty
// when the reader stands within a line or no line feed is buffered. Each
// call searches only the text buffered since the one before.
std::string_view unreadWholeLines(NavInput& input);

// Marks the first size bytes of unreadWholeLines as read. They must end just
// after a line feed and hold lineCount line feeds.
void consumeWholeLines(NavInput& input, std::size_t size, std::uint64_t lineCount);
