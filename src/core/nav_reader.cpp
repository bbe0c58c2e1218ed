#include "core/nav_reader.hpp"

#include "core/number/streaming_number.hpp"
#include "core/white_space.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

nav_detail::InputBuffer::InputBuffer(ByteSource byteSource, std::size_t textCapacity)
    : source(byteSource), capacity(std::max(textCapacity, kMinimumInputCapacity)),
      storage(std::make_unique_for_overwrite<char[]>(capacity + 1)), next(storage.get()),
      last(storage.get()) {
    // Only what was read is ever looked at: zeroing the rest first would be
    // most of the start-up of a run on a short file.
    *last = kSentinel;
}

NavInput::NavInput(ByteSource source, std::size_t capacity) : buffer(source, capacity) {}

namespace {

using nav_detail::InputBuffer;

std::size_t unreadSize(const InputBuffer& buffer) {
    return static_cast<std::size_t>(buffer.last - buffer.next);
}

// Turns each CR LF pair of the bytes [buffer.last, readEnd) into LF, in place,
// and moves last to the end of the result. A CR that ends those bytes is held
// back until the next read shows what follows it.
void translateLineEnds(InputBuffer& buffer, char* readEnd) {
    char* from = buffer.last;
    char* to = buffer.last;
    for (;;) {
        auto* cr = static_cast<char*>(std::memchr(from, '\r', static_cast<std::size_t>(readEnd - from)));
        char* const stop = cr != nullptr ? cr : readEnd;
        if (to != from) {
            std::memmove(to, from, static_cast<std::size_t>(stop - from));
        }
        to += stop - from;
        if (cr == nullptr || cr + 1 == readEnd) {
            buffer.last = to;
            buffer.crHeld = cr != nullptr;
            return;
        }
        if (cr[1] != '\n') {
            *to++ = '\r'; // a lone CR is an ordinary character
        }
        from = cr + 1;
    }
}

// Brings more text after the unread text, moving that to the front of the
// storage first. Returns false when the input has no more. A failed read
// ends the input, and the fault keeps its reason and line unless a failed
// number is there already.
bool bringText(NavInput& input) {
    InputBuffer& buffer = input.buffer;
    char* const start = buffer.storage.get();
    const std::size_t unread = unreadSize(buffer);
    if (buffer.next != start) {
        buffer.offset += static_cast<std::uint64_t>(buffer.next - start);
        std::memmove(start, buffer.next, unread);
        buffer.next = start;
        buffer.last = start + unread;
    }
    for (;;) {
        if (buffer.sourceDone) {
            if (buffer.crHeld) {
                *buffer.last++ = '\r'; // nothing follows it: an ordinary character
                buffer.crHeld = false;
            }
            return unreadSize(buffer) > unread;
        }
        // A held CR goes back before the bytes read, which then show what it is.
        char* readAt = buffer.last;
        if (buffer.crHeld) {
            *readAt++ = '\r';
        }
        const auto room = buffer.capacity - static_cast<std::size_t>(readAt - start);
        assert(room > 0);
        std::size_t got = 0;
        const int error = buffer.source.read(buffer.source.context, readAt, room, got);
        if (error != 0 || got == 0) {
            buffer.sourceDone = true;
            if (error != 0) {
                buffer.readFailure = {ReadFault::Kind::ReadFailed, input.line, {}, false, error};
                if (input.fault.kind == ReadFault::Kind::None) {
                    input.fault = buffer.readFailure;
                }
            }
            continue;
        }
        buffer.crHeld = false;
        translateLineEnds(buffer, readAt + got);
        if (unreadSize(buffer) > unread) {
            return true;
        }
    }
}

// Brings more text, as bringText, and puts the sentinel after it: the
// reader's one way to more text.
bool refill(NavInput& input) {
    const bool more = bringText(input);
    *input.buffer.last = nav_detail::kSentinel;
    return more;
}

// Skips white space. Returns false when the input ends first.
bool skipWhiteSpace(NavInput& input) {
    InputBuffer& buffer = input.buffer;
    for (;;) {
        const char* p = buffer.next;
        std::uint64_t lineFeeds = 0;
        while (isWhite(*p)) { // the sentinel is not white space
            lineFeeds += *p == '\n' ? 1u : 0u;
            ++p;
        }
        input.line += lineFeeds;
        buffer.next = p;
        if (p < buffer.last) {
            return true;
        }
        if (!refill(input)) {
            return false;
        }
    }
}

// Keeps what a message about a failed number shows: the start of the text it
// took (cut when it went on beyond kFaultTextLimit bytes), then the
// characters after it up to white space, kFaultTextLimit bytes in all.
// Nothing after the taken text is consumed.
void recordFault(NavInput& input, NumberFault number, std::uint64_t line, std::string_view takenStart,
                 bool takenCut) {
    ReadFault& fault = input.fault;
    fault.kind =
        number == NumberFault::OutOfRange ? ReadFault::Kind::OutOfRange : ReadFault::Kind::NotANumber;
    fault.line = line;
    fault.text.assign(takenStart);
    fault.textCut = takenCut;
    if (takenCut) {
        return;
    }
    InputBuffer& buffer = input.buffer;
    while (unreadSize(buffer) <= kFaultTextLimit - fault.text.size() && refill(input)) {
    }
    for (const char* p = buffer.next; p < buffer.last && !isWhite(*p); ++p) {
        if (fault.text.size() == kFaultTextLimit) {
            fault.textCut = true;
            break;
        }
        fault.text.push_back(*p);
    }
}

enum class NumberRead { Stored, Failed, End };

// Adds a piece of a number's text to the sample's texts, while they fit.
void keepText(SampleText* text, const char* first, const char* last) {
    if (text == nullptr || text->cut) {
        return;
    }
    const auto size = static_cast<std::size_t>(last - first);
    if (text->numbers.size() + size > kSampleTextLimit) {
        text->cut = true;
        return;
    }
    text->numbers.append(first, size);
}

// The streaming number: any number, one character at a time, across reads
// and of any length, in bounded space.
NumberRead readNumberStreaming(NavInput& input, double& value) {
    InputBuffer& buffer = input.buffer;
    const std::uint64_t line = input.line;
    TakenNumber number;
    std::array<char, kFaultTextLimit> takenStart;
    std::size_t taken = 0;
    bool inputEnded = false;
    for (;;) {
        const char* p = buffer.next;
        for (; p < buffer.last && number.take(*p); ++p, ++taken) {
            if (taken < takenStart.size()) {
                takenStart[taken] = *p;
            }
        }
        keepText(input.text, buffer.next, p);
        buffer.next = p;
        if (p < buffer.last) {
            break;
        }
        if (!refill(input)) {
            inputEnded = true;
            break;
        }
    }
    const NumberFault fault = convertNumber(number, value);
    if (fault == NumberFault::None) {
        return NumberRead::Stored;
    }
    if (inputEnded) {
        return NumberRead::End; // the input ended within a number that fails
    }
    recordFault(input, fault, line, {takenStart.data(), std::min(taken, takenStart.size())},
                taken > takenStart.size());
    return NumberRead::Failed;
}

// The streaming number alone, keeping the number's text and line: for a
// reader that asked for them, where speed is second.
NumberRead readNumberKeepingText(NavInput& input, double& value) {
    if (!skipWhiteSpace(input)) {
        return NumberRead::End;
    }
    SampleText& text = *input.text;
    const std::uint64_t line = input.line;
    const NumberRead read = readNumberStreaming(input, value);
    if (read == NumberRead::Stored) {
        text.ends[text.count] = text.numbers.size();
        text.lines[text.count] = line;
        ++text.count;
    }
    return read;
}

NumberRead readNumber(NavInput& input, double& value) {
    if (input.text != nullptr) {
        return readNumberKeepingText(input, value);
    }
    if (!skipWhiteSpace(input)) {
        return NumberRead::End;
    }
    // The scanner decides a number that ends before the buffered text does
    // (the sentinel stops it there), of at most kScannedDigits significant
    // digits, where decimalToDouble does; the streaming number takes any
    // other from its start.
    InputBuffer& buffer = input.buffer;
    const ScannedNumber number = scanNumber(buffer.next, buffer.last + 1);
    if (number.end != buffer.last && number.hasDigit && number.digits <= kScannedDigits &&
        decimalToDouble(number.significand, number.power, number.negative, value)) {
        buffer.next = number.end;
        return NumberRead::Stored;
    }
    return readNumberStreaming(input, value);
}

// Throws away the rest of the seventh number's line: up to and including its
// line feed, but kRestOfLineLimit characters at most; what lies beyond stays in the input.
// Returns false when the input ended first.
bool discardRestOfLine(NavInput& input) {
    InputBuffer& buffer = input.buffer;
    if (buffer.next < buffer.last && *buffer.next == '\n') {
        ++buffer.next; // the usual case: the line ends with its seventh number
        ++input.line;
        buffer.atLineStart = true;
        return true;
    }
    buffer.atLineStart = false;
    std::size_t budget = kRestOfLineLimit;
    for (;;) {
        const std::size_t available = unreadSize(buffer);
        if (available == 0) {
            if (!refill(input)) {
                return false;
            }
            continue;
        }
        const std::size_t span = std::min(available, budget);
        const void* lineFeed = std::memchr(buffer.next, '\n', span);
        if (input.text != nullptr) {
            const char* const end =
                lineFeed != nullptr ? static_cast<const char*>(lineFeed) : buffer.next + span;
            input.text->rest.append(buffer.next, end);
        }
        if (lineFeed != nullptr) {
            buffer.next = static_cast<const char*>(lineFeed) + 1;
            ++input.line;
            buffer.atLineStart = true;
            return true;
        }
        buffer.next += span;
        budget -= span;
        if (budget == 0) {
            if (input.text != nullptr) {
                input.text->restCut = true;
            }
            return true;
        }
    }
}

} // namespace

ReadOutcome readNavSample(NavInput& input, NavSample& sample) {
    double* const fields[] = {&sample.time,    &sample.column2, &sample.column3, &sample.column4,
                              &sample.column5, &sample.column6, &sample.column7};
    if (SampleText* const text = input.text; text != nullptr) {
        text->numbers.clear();
        text->count = 0;
        text->cut = false;
        text->rest.clear();
        text->restCut = false;
    }
    for (double* field : fields) {
        switch (readNumber(input, *field)) {
        case NumberRead::Stored:
            break;
        case NumberRead::End:
            return ReadOutcome::EndOfInput;
        case NumberRead::Failed:
            input.buffer.atLineStart = false;
            return ReadOutcome::Malformed;
        }
    }
    // The end of the input may end a sample, but a failed read only shows
    // that the text went on: the seventh number may have been cut.
    if (!discardRestOfLine(input) && input.fault.kind == ReadFault::Kind::ReadFailed) {
        return ReadOutcome::EndOfInput;
    }
    return ReadOutcome::Complete;
}

bool skipRestOfLine(NavInput& input, void (*seen)(void* context, std::string_view bytes), void* context) {
    InputBuffer& buffer = input.buffer;
    for (;;) {
        const void* const lineFeed = std::memchr(buffer.next, '\n', unreadSize(buffer));
        if (seen != nullptr) {
            const char* const end = lineFeed != nullptr ? static_cast<const char*>(lineFeed) : buffer.last;
            seen(context, {buffer.next, static_cast<std::size_t>(end - buffer.next)});
        }
        if (lineFeed != nullptr) {
            buffer.next = static_cast<const char*>(lineFeed) + 1;
            ++input.line;
            buffer.atLineStart = true;
            return true;
        }
        buffer.next = buffer.last;
        if (!refill(input)) {
            return false;
        }
    }
}

std::string_view unreadWholeLines(NavInput& input) {
    InputBuffer& buffer = input.buffer;
    if (!buffer.atLineStart) {
        return {};
    }
    const char* const start = buffer.storage.get();
    const std::uint64_t nextAt = buffer.offset + static_cast<std::uint64_t>(buffer.next - start);
    const std::uint64_t lastAt = buffer.offset + static_cast<std::uint64_t>(buffer.last - start);
    // The text before searchedTo was searched before and has not changed
    // since: a refill only adds text after the last byte.
    const std::uint64_t from = std::max(buffer.searchedTo, nextAt);
    const std::string_view fresh(start + (from - buffer.offset), static_cast<std::size_t>(lastAt - from));
    if (const std::size_t lineFeed = fresh.rfind('\n'); lineFeed != std::string_view::npos) {
        buffer.wholeLinesEnd = from + lineFeed + 1;
    }
    buffer.searchedTo = lastAt;
    buffer.searchedBytes += fresh.size();
    if (buffer.wholeLinesEnd <= nextAt) {
        return {};
    }
    return {buffer.next, static_cast<std::size_t>(buffer.wholeLinesEnd - nextAt)};
}

void consumeWholeLines(NavInput& input, std::size_t size, std::uint64_t lineCount) {
    InputBuffer& buffer = input.buffer;
    assert(buffer.atLineStart && size <= unreadSize(buffer));
    assert(size == 0 || buffer.next[size - 1] == '\n');
    assert(static_cast<std::uint64_t>(std::count(buffer.next, buffer.next + size, '\n')) == lineCount);
    buffer.next += size;
    input.line += lineCount;
}
