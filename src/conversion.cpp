#include "conversion.hpp"

#include "attitude_record.hpp"
#include "messages.hpp"
#include "platform.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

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

ConversionResult convert(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span,
                         std::optional<LineKernel> kernel) {
    NavSample sample;
    ConversionResult result;
    for (;;) {
        // The fast road: as many of the whole lines in the reader's buffer as
        // are of the common form, straight into the output.
        if (const std::string_view lines = unreadWholeLines(input); kernel && !lines.empty()) {
            unsigned char* const out = output.room(kAttitudeRecordSize);
            if (output.error() != 0) {
                break;
            }
            const std::size_t room = output.freeRoom() / kAttitudeRecordSize;
            const KernelStop stop =
                convertCommonLines(*kernel, lines.data(), lines.data() + lines.size(), out, room, day, span);
            output.commit(stop.records * kAttitudeRecordSize);
            result.records += stop.records;
            consumeWholeLines(input, static_cast<std::size_t>(stop.stop - lines.data()), stop.records);
            if (stop.records == room) {
                continue; // the output is full; more lines may follow
            }
        }
        // The careful road: one sample, which may begin a line that the
        // kernel left, cross a refill of the buffer or end the input.
        const ReadOutcome outcome = readNavSample(input, sample);
        if (outcome == ReadOutcome::Complete) {
            // A time of zero, positive or negative, marks a sample that is
            // not converted.
            if (sample.time == 0.0) {
                continue;
            }
            include(span, sample.time);
            unsigned char* const out = output.room(kAttitudeRecordSize);
            if (output.error() != 0) {
                break;
            }
            writeAttitudeRecord(out, day, sample);
            output.commit(kAttitudeRecordSize);
            ++result.records;
            continue;
        }
        if (output.flush() != 0) {
            break;
        }
        result.inputFault = input.fault;
        if (outcome == ReadOutcome::Malformed) {
            result.outcome = ConversionOutcome::Malformed;
        } else if (input.fault.kind == ReadFault::Kind::ReadFailed) {
            result.outcome = ConversionOutcome::ReadFailed;
        }
        return result;
    }
    result.outcome = ConversionOutcome::WriteFailed;
    result.writeError = output.error();
    return result;
}

ConversionFailure describeFailure(const ConversionResult& result, std::string_view inputPath,
                                  std::string_view outputPath) {
    switch (result.outcome) {
    case ConversionOutcome::Malformed: {
        const ReadFault& fault = result.inputFault;
        std::string reason =
            fault.kind == ReadFault::Kind::OutOfRange ? "number out of range: " : "not a number: ";
        reason += inQuotes(fault.textCut ? fault.text + "..." : fault.text);
        return {inputPath, fault.line, reason};
    }
    case ConversionOutcome::ReadFailed:
        return {inputPath, result.inputFault.line, systemReason(result.inputFault.error)};
    case ConversionOutcome::WriteFailed:
        return {outputPath, 0, systemReason(result.writeError)};
    case ConversionOutcome::Completed:
        break;
    }
    return {outputPath, 0, "completed"};
}
