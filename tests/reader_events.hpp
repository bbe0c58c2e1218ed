#pragma once

// What readNavSample gives call after call, from the real reader and from the
// plain reference reader, in one comparable form.

#include "core/nav_reader.hpp"
#include "memory_io.hpp"
#include "reference_reader.hpp"

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

inline constexpr double kUntouched = 42.0;

// How many bytes of the text, as read (a CR LF pair counting once), the
// reader has read: where its buffer's next byte stands in the text.
inline std::uint64_t inputPosition(const NavInput& input) {
    return input.buffer.offset + static_cast<std::uint64_t>(input.buffer.next - input.buffer.storage.get());
}

inline std::vector<double> fields(const NavSample& s) {
    return {s.time, s.column2, s.column3, s.column4, s.column5, s.column6, s.column7};
}

// What one readNavSample call gave: its outcome, the sample afterwards, where
// the input stands, and the fault of a Malformed outcome.
struct Event {
    ReadOutcome outcome;
    std::vector<double> sample;
    std::uint64_t position;
    std::uint64_t line;
    ReadFault::Kind fault;
    std::string faultText;
    bool faultTextCut;

    bool operator==(const Event& other) const {
        if (sample.size() != other.sample.size()) {
            return false;
        }
        for (std::size_t i = 0; i < sample.size(); ++i) {
            if (std::bit_cast<std::uint64_t>(sample[i]) != std::bit_cast<std::uint64_t>(other.sample[i])) {
                return false;
            }
        }
        return outcome == other.outcome && position == other.position && line == other.line &&
               fault == other.fault && faultText == other.faultText && faultTextCut == other.faultTextCut;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    out << "{outcome " << static_cast<int>(e.outcome) << ", sample";
    for (const double v : e.sample) {
        out << ' ' << v;
    }
    return out << ", position " << e.position << ", line " << e.line << ", fault "
               << static_cast<int>(e.fault) << " \"" << e.faultText << "\"" << (e.faultTextCut ? "..." : "")
               << "}";
}

// Reads samples as the run does, with one NavSample throughout, up to and
// including the first outcome that is not Complete.
inline std::vector<Event> readEvents(std::string_view text, std::size_t chunk = 1 << 20,
                                     std::size_t capacity = kDefaultInputCapacity) {
    MemorySource memory{text, chunk};
    NavInput input(memory.source(), capacity);
    NavSample sample{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
    std::vector<Event> events;
    for (;;) {
        const ReadOutcome outcome = readNavSample(input, sample);
        const bool malformed = outcome == ReadOutcome::Malformed;
        events.push_back({outcome, fields(sample), inputPosition(input), input.line,
                          malformed ? input.fault.kind : ReadFault::Kind::None,
                          malformed ? input.fault.text : std::string(), malformed && input.fault.textCut});
        if (outcome != ReadOutcome::Complete) {
            return events;
        }
    }
}

// The same, from the plain reference reader.
inline std::vector<Event> referenceEvents(std::string_view text) {
    ReferenceReader reader(text);
    NavSample sample{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
    std::vector<Event> events;
    for (;;) {
        const ReadOutcome outcome = reader.read(sample);
        const bool malformed = outcome == ReadOutcome::Malformed;
        events.push_back({outcome, fields(sample), reader.position(), reader.line(),
                          malformed ? reader.fault().kind : ReadFault::Kind::None,
                          malformed ? reader.fault().text : std::string(),
                          malformed && reader.fault().textCut});
        if (outcome != ReadOutcome::Complete) {
            return events;
        }
    }
}
