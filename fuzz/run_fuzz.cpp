// Fuzzes the whole conversion into memory: whatever the bytes, the output is
// 172 bytes for each accepted sample, each record decodes back to its
// sample's day, time fields and carried columns, and the span line is that
// of the accepted times. The accepted samples come from the reference reader.

#include "attitude_record.hpp"
#include "conversion.hpp"
#include "memory_io.hpp"
#include "reference_reader.hpp"
#include "time_span.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "run property broken: %s\n", what);
        std::abort();
    }
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const auto day = static_cast<std::int32_t>(data[0]) - 100;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    MemorySource source{text, 1 + size % 61};
    NavInput input(source.source(), kMinimumInputCapacity);
    MemorySink sink;
    OutputBuffer output(sink.sink(), 3 * kAttitudeRecordSize);
    TimeSpan span;
    const ConversionResult result = convert(input, output, day, span);

    ReferenceReader reference(text);
    std::vector<NavSample> accepted;
    TimeSpan expectedSpan;
    NavSample sample;
    ReadOutcome outcome;
    while ((outcome = reference.read(sample)) == ReadOutcome::Complete) {
        if (sample.time != 0.0) {
            accepted.push_back(sample);
            include(expectedSpan, sample.time);
        }
    }
    check(result.outcome == (outcome == ReadOutcome::Malformed ? ConversionOutcome::Malformed
                                                               : ConversionOutcome::Completed),
          "how the run ended");
    check(result.records == accepted.size(), "number of records");
    check(sink.bytes.size() == kAttitudeRecordSize * accepted.size(), "output length");
    check(spanLine(span) == spanLine(expectedSpan), "span line");
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const NavSample& s = accepted[i];
        const AttitudeRecord r = decodeAttitudeRecord(sink.bytes.data() + kAttitudeRecordSize * i);
        check(r.day == day, "day");
        check(r.seconds == recordSeconds(s.time) && r.microseconds == recordMicroseconds(s.time),
              "time fields");
        for (const CarriedColumn& carried : kCarriedColumns) {
            check(sameBits(r.slots[carried.slot - 1], s.*carried.column), "carried columns");
        }
        for (const std::size_t slot : kReservedSlots) {
            check(sameBits(r.slots[slot - 1], 0.0), "reserved slots");
        }
    }
    return 0;
}
