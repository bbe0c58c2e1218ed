#pragma once

// trelvo's run of a text as trelvo-check tells it (records, span line, or
// where and why it stops) and as a conversion makes it, for the checker's
// tests and its fuzz harness, which hold the one to the other.

#include "check/nav_check.hpp"
#include "cli/conversion_words.hpp"
#include "core/conversion.hpp"
#include "memory_io.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

struct RunAccount {
    std::uint64_t records = 0;
    bool completes = true;
    std::uint64_t stopLine = 0;
    std::string stopReason;
    std::string spanLine; // of a completed run, without its line feed
    bool operator==(const RunAccount&) const = default;
};

inline RunAccount accountOf(const CheckReport& report) {
    return {report.records, report.completes, report.stopLine, report.stopReason,
            report.completes ? report.spanLine : std::string()};
}

// convert()'s run of the text in reads of chunk bytes into a buffer of
// capacity bytes, records into memory.
inline RunAccount convertedAccount(std::string_view text, std::size_t chunk,
                                   std::size_t capacity = kDefaultInputCapacity) {
    MemorySource source{text, chunk};
    NavInput input(source.source(), capacity);
    MemorySink sink;
    OutputBuffer output(sink.sink(), std::size_t{64} * kAttitudeRecordSize);
    TimeSpan span;
    const ConversionResult result = convert(input, output, 123, span);
    RunAccount account;
    account.records = result.records;
    if (result.outcome == ConversionOutcome::Malformed) {
        account.completes = false;
        account.stopLine = result.inputFault.line;
        account.stopReason = faultReason(result.inputFault);
    } else {
        account.spanLine = spanLine(span);
        account.spanLine.pop_back();
    }
    return account;
}
