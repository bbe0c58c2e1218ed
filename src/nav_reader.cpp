#include "nav_reader.hpp"

#include <algorithm>
#include <cstring>

NavInput::NavInput(ByteSource byteSource, std::size_t bufferCapacity)
    : source(byteSource), capacity(std::max(bufferCapacity, kMinimumInputCapacity)),
      buffer(std::make_unique<char[]>(capacity)), next(buffer.get()), end(buffer.get()),
      rawEnd(buffer.get()) {}

namespace {

// Turns each CR LF pair of the freshly read bytes [input.end, readEnd) into
// LF, in place. A CR that ends the bytes read is held back in
// [input.end, input.rawEnd) until the next read shows what follows it.
void translateLineEnds(NavInput& input, char* readEnd) {
    char* from = input.end;
    char* to = input.end;
    for (;;) {
        auto* cr = static_cast<char*>(std::memchr(from, '\r', static_cast<std::size_t>(readEnd - from)));
        char* const stop = cr != nullptr ? cr : readEnd;
        if (to != from) {
            std::memmove(to, from, static_cast<std::size_t>(stop - from));
        }
        to += stop - from;
        if (cr == nullptr) {
            input.end = to;
            input.rawEnd = to;
            return;
        }
        if (cr + 1 == readEnd) {
            *to = '\r';
            input.end = to;
            input.rawEnd = to + 1;
            return;
        }
        if (cr[1] != '\n') {
            *to++ = '\r'; // a lone CR is an ordinary character
        }
        from = cr + 1;
    }
}

// Brings more bytes after the unread ones, moving those to the front of the
// buffer first. Returns false when the input has no more bytes; a read error
// counts as the end of the input, and readError keeps its reason.
bool refill(NavInput& input) {
    char* const start = input.buffer.get();
    const auto unread = static_cast<std::size_t>(input.end - input.next);
    if (input.next != start) {
        input.bufferStartOffset += static_cast<std::uint64_t>(input.next - start);
        std::memmove(start, input.next, static_cast<std::size_t>(input.rawEnd - input.next));
        input.rawEnd = start + (input.rawEnd - input.next);
        input.end = start + unread;
        input.next = start;
    }
    for (;;) {
        if (input.sourceEnded) {
            input.end = input.rawEnd; // a held CR that nothing follows is a lone CR
            return static_cast<std::size_t>(input.end - input.next) > unread;
        }
        const auto room = input.capacity - static_cast<std::size_t>(input.rawEnd - start);
        std::size_t got = 0;
        input.readError = input.source.read(input.source.context, input.rawEnd, room, got);
        if (got == 0 || input.readError != 0) {
            input.sourceEnded = true;
            continue;
        }
        translateLineEnds(input, input.rawEnd + got);
        if (static_cast<std::size_t>(input.end - input.next) > unread) {
            return true;
        }
    }
}

// Makes at least count unread bytes available, or all that are left.
void lookAhead(NavInput& input, std::size_t count) {
    while (static_cast<std::size_t>(input.end - input.next) < count && refill(input)) {
    }
}

// Skips white space. Returns false when the input ends first.
bool skipWhiteSpace(NavInput& input) {
    for (;;) {
        const char* p = input.next;
        const char* const stop = input.end;
        std::uint64_t lineFeeds = 0;
        while (p < stop && isWhite(*p)) {
            lineFeeds += *p == '\n' ? 1u : 0u;
            ++p;
        }
        input.line += lineFeeds;
        input.next = const_cast<char*>(p);
        if (p < stop) {
            return true;
        }
        if (!refill(input)) {
            input.endMet = true;
            return false;
        }
    }
}

// Keeps what the message about a failed number shows: the text it took and
// the characters after it up to white space, kFaultTextLimit bytes at most.
// Nothing after the taken text is consumed.
void recordFault(NavInput& input, NumberFault kind, std::uint64_t line, const char* taken,
                 std::size_t takenSize) {
    ReadFault& fault = input.fault;
    fault.kind = kind;
    fault.line = line;
    fault.text.assign(taken, std::min(takenSize, kFaultTextLimit));
    fault.textCut = takenSize > kFaultTextLimit;
    if (fault.textCut) {
        return;
    }
    lookAhead(input, kFaultTextLimit - fault.text.size() + 1);
    const char* p = input.next;
    while (p < input.end && !isWhite(*p)) {
        if (fault.text.size() == kFaultTextLimit) {
            fault.textCut = true;
            break;
        }
        fault.text.push_back(*p++);
    }
}

enum class NumberRead { Stored, Failed, End };

NumberRead readNumber(NavInput& input, double& value) {
    if (input.endMet || !skipWhiteSpace(input)) {
        return NumberRead::End;
    }
    const std::uint64_t line = input.line;
    char* const start = input.next;
    // Fast path: the number and the character that ends it are in the buffer.
    const ScannedNumber scanned = scanNumber(start, input.end);
    if (scanned.ended) {
        input.next = const_cast<char*>(scanned.stop);
        if (scanned.fault == NumberFault::None) {
            value = scanned.value;
            return NumberRead::Stored;
        }
        recordFault(input, scanned.fault, line, start, static_cast<std::size_t>(scanned.stop - start));
        return NumberRead::Failed;
    }
    // Careful path: the number reaches the buffer's edge, so its text is
    // gathered across reads; it has no length limit.
    NumberGrammar grammar;
    char* p = start;
    while (p < input.end && grammar.accept(*p)) {
        ++p;
    }
    std::string& text = input.numberText;
    text.assign(start, p);
    input.next = p;
    for (;;) {
        if (!refill(input)) {
            input.endMet = true;
            break;
        }
        p = input.next;
        while (p < input.end && grammar.accept(*p)) {
            ++p;
        }
        text.append(input.next, p);
        input.next = p;
        if (p < input.end) {
            break;
        }
    }
    const NumberFault fault = convertNumber(text.data(), text.data() + text.size(), grammar.digit, value);
    if (fault == NumberFault::None) {
        return NumberRead::Stored;
    }
    if (input.endMet) {
        return NumberRead::End; // the input ended within a number that fails
    }
    recordFault(input, fault, line, text.data(), text.size());
    return NumberRead::Failed;
}

// Throws away the rest of the seventh number's line: up to and including its
// line feed, but 512 characters at most; what lies beyond stays in the input.
void discardRestOfLine(NavInput& input) {
    if (input.next < input.end && *input.next == '\n') {
        ++input.next; // the usual case: the line ends with its seventh number
        ++input.line;
        return;
    }
    std::size_t budget = 512;
    while (!input.endMet) {
        const auto available = static_cast<std::size_t>(input.end - input.next);
        if (available == 0) {
            if (!refill(input)) {
                input.endMet = true;
            }
            continue;
        }
        const std::size_t span = std::min(available, budget);
        if (const void* lineFeed = std::memchr(input.next, '\n', span)) {
            input.next = static_cast<char*>(const_cast<void*>(lineFeed)) + 1;
            ++input.line;
            return;
        }
        input.next += span;
        budget -= span;
        if (budget == 0) {
            return;
        }
    }
}

} // namespace

ReadOutcome readNavSample(NavInput& input, NavSample& sample) {
    double* const fields[] = {&sample.time,    &sample.column2, &sample.column3, &sample.column4,
                              &sample.column5, &sample.column6, &sample.column7};
    for (double* field : fields) {
        // The usual case first: at most one space or tab, then a number of
        // the short form, well inside the buffer.
        const char* p = input.next;
        if (input.end - p > kShortNumberWindow + 1) {
            p += (*p == ' ' || *p == '\t') ? 1 : 0;
            ScannedNumber number;
            if (!isWhite(*p) && scanShortNumber(p, input.end, number)) {
                *field = number.value;
                input.next = const_cast<char*>(number.stop);
                continue;
            }
        }
        switch (readNumber(input, *field)) {
        case NumberRead::Stored:
            break;
        case NumberRead::End:
            return ReadOutcome::EndOfInput;
        case NumberRead::Failed:
            return ReadOutcome::Malformed;
        }
    }
    discardRestOfLine(input);
    return ReadOutcome::Complete;
}
