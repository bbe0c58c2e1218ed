#include "conversion.hpp"

#include "attitude_record.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

RecordOutput::RecordOutput(ByteSink byteSink, std::size_t bufferCapacity)
    : sink(byteSink), capacity(std::max(bufferCapacity, kAttitudeRecordSize)),
      buffer(std::make_unique<unsigned char[]>(capacity)) {}

bool flush(RecordOutput& output) {
    if (output.used == 0 || output.writeError != 0) {
        return output.writeError == 0;
    }
    output.writeError = output.sink.write(output.sink.context, output.buffer.get(), output.used);
    output.used = 0;
    return output.writeError == 0;
}

std::int32_t parseDay(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude saturates at 2^31, the largest that either limit needs.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    return static_cast<std::int32_t>(std::min(magnitude, kLimit - 1));
}

ConversionResult convert(NavInput& input, RecordOutput& output, std::int32_t day, TimeSpan& span) {
    NavSample sample;
    std::uint64_t records = 0;
    for (;;) {
        const ReadOutcome outcome = readNavSample(input, sample);
        if (outcome == ReadOutcome::Complete) {
            // A time of zero, positive or negative, marks a sample that is
            // not converted.
            if (sample.time == 0.0) {
                continue;
            }
            include(span, sample.time);
            if (output.capacity - output.used < kAttitudeRecordSize && !flush(output)) {
                return {ConversionEnd::WriteFailed, records};
            }
            writeAttitudeRecord(output.buffer.get() + output.used, day, sample);
            output.used += kAttitudeRecordSize;
            ++records;
            continue;
        }
        if (!flush(output)) {
            return {ConversionEnd::WriteFailed, records};
        }
        if (outcome == ReadOutcome::Malformed) {
            return {ConversionEnd::Malformed, records};
        }
        if (input.fault.kind == ReadFault::Kind::ReadFailed) {
            return {ConversionEnd::ReadFailed, records};
        }
        return {ConversionEnd::Completed, records};
    }
}
