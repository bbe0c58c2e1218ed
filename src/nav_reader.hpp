#pragma once

#include "byte_io.hpp"
#include "nav_sample.hpp"
#include "number_scan.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class ReadOutcome { Complete, EndOfInput, Malformed };

// Why the last readNavSample gave Malformed: the line where the failed number
// begins and the start of its text (what it took and the characters that
// follow up to white space), at most kFaultTextLimit bytes of it.
struct ReadFault {
    NumberFault kind = NumberFault::None;
    std::uint64_t line = 0;
    std::string text;
    bool textCut = false; // the text went on beyond what is kept
};

inline constexpr std::size_t kFaultTextLimit = 40;
inline constexpr std::size_t kDefaultInputCapacity = std::size_t{1} << 18;
inline constexpr std::size_t kMinimumInputCapacity = 64;

// The navigation text input: one buffer over a ByteSource, in which CR LF
// pairs have already become LF. It owns no file; the run does.
struct NavInput {
    explicit NavInput(ByteSource byteSource, std::size_t bufferCapacity = kDefaultInputCapacity);

    ByteSource source;
    std::size_t capacity;
    std::unique_ptr<char[]> buffer;
    char* next;   // first byte not yet read
    char* end;    // end of the translated bytes
    char* rawEnd; // end of the bytes read; a CR at the end of a read waits
                  // in [end, rawEnd) until the next read shows whether LF follows
    bool sourceEnded = false;
    int readError = 0;                   // the system error number of a failed read, else 0
    bool endMet = false;                 // the reader needed a byte and the input had none
    std::uint64_t line = 1;              // line of next: line feeds read so far + 1
    std::uint64_t bufferStartOffset = 0; // offset of buffer[0] in the translated text
    std::string numberText;              // a number's text that crosses the buffer's edge
    ReadFault fault;
};

// Reads the next sample: its seven numbers, and then the rest of the line of
// the seventh, up to 512 characters. On EndOfInput and Malformed the numbers
// read before the stop are stored and the other fields keep their values.
ReadOutcome readNavSample(NavInput& input, NavSample& sample);

// How many bytes of the translated text have been read.
inline std::uint64_t inputPosition(const NavInput& input) {
    return input.bufferStartOffset + static_cast<std::uint64_t>(input.next - input.buffer.get());
}
