// Fuzzes the whole conversion into memory: whatever the bytes, the output is
// 172 bytes for each accepted sample, each record decodes back to its
// sample's day, time fields and carried columns, and the span line is that
// of the accepted times. The accepted samples come from the reference reader.
// The run without a line kernel is held to that; each line kernel that runs
// here must then give the same run: records, span and fault.

#include "core/attitude_record.hpp"
#include "core/conversion.hpp"
#include "core/kernels/kernel_conversion.hpp"
#include "core/time_span.hpp"
#include "memory_io.hpp"
#include "reference_reader.hpp"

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

struct Run {
    ConversionResult result;
    std::vector<unsigned char> bytes;
    TimeSpan span;
};

// The text in reads of chunk bytes into an input buffer of that capacity.
Run convertText(std::string_view text, std::int32_t day, std::size_t chunk, std::size_t capacity,
                const LineKernel* kernel) {
    MemorySource source{text, chunk};
    NavInput input(source.source(), capacity);
    MemorySink sink;
    OutputBuffer output(sink.sink(), 3 * kAttitudeRecordSize);
    Run run;
    run.result = convertWithKernel(input, output, day, run.span, kernel);
    run.bytes = std::move(sink.bytes);
    return run;
}

bool sameRun(const Run& a, const Run& b) {
    const ReadFault& fa = a.result.inputFault;
    const ReadFault& fb = b.result.inputFault;
    return a.result.outcome == b.result.outcome && a.result.records == b.result.records &&
           a.bytes == b.bytes && sameBits(a.span.minTime, b.span.minTime) &&
           sameBits(a.span.maxTime, b.span.maxTime) && fa.kind == fb.kind && fa.line == fb.line &&
           fa.text == fb.text && fa.textCut == fb.textCut && fa.error == fb.error &&
           a.result.writeError == b.result.writeError;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const auto day = static_cast<std::int32_t>(data[0]) - 100;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Buffers from the smallest to a few blocks of the line kernels.
    const std::size_t chunk = 1 + size % 61;
    const std::size_t capacity = kMinimumInputCapacity << (size % 6);
    const Run readerRun = convertText(text, day, chunk, capacity, nullptr);
    const ConversionResult& result = readerRun.result;
    const TimeSpan& span = readerRun.span;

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
    check(readerRun.bytes.size() == kAttitudeRecordSize * accepted.size(), "output length");
    check(spanLine(span) == spanLine(expectedSpan), "span line");
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const NavSample& s = accepted[i];
        const AttitudeRecord r = decodeAttitudeRecord(readerRun.bytes.data() + kAttitudeRecordSize * i);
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
    for (const LineKernel* kernel : lineKernels()) {
        if (lineKernelRuns(*kernel)) {
            check(sameRun(convertText(text, day, chunk, capacity, kernel), readerRun),
                  "the run with a line kernel is the run without one");
        }
    }
    return 0;
}
