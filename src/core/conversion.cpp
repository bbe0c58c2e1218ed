#include "core/conversion.hpp"

#include "core/accepted_sample.hpp"
#include "core/attitude_record.hpp"
#include "core/kernels/kernel_conversion.hpp"

#include <cstdint>

ConversionResult convert(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span) {
    return convertWithKernel(input, output, day, span, chosenLineKernel());
}

LinesAhead convertLinesAhead(std::string_view lines, unsigned char* out, std::size_t room, std::int32_t day,
                             TimeSpan& span) {
    const LineKernel* const kernel = chosenLineKernel();
    if (kernel == nullptr || lines.empty()) {
        return {lines.data(), 0};
    }
    const KernelStop stop =
        convertCommonLines(*kernel, lines.data(), lines.data() + lines.size(), out, room, day, span);
    return {stop.stop, stop.records};
}

ConversionResult convertWithKernel(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span,
                                   const LineKernel* kernel) {
    NavSample sample;
    ConversionResult result;
    output.setBlank(blankRecord(day)); // the kernel writes its records over blanks
    for (;;) {
        // The kernel: as many of the whole lines in the reader's buffer as
        // are of the common form, straight into the output.
        if (const std::string_view lines = unreadWholeLines(input); kernel != nullptr && !lines.empty()) {
            unsigned char* const out = output.room(kAttitudeRecordSize);
            if (output.error() != 0) {
                break;
            }
            const std::size_t room = output.blankRoom() / kAttitudeRecordSize;
            const KernelStop stop = convertCommonLines(*kernel, lines.data(), lines.data() + lines.size(),
                                                       out, room, day, span, RecordForm::overBlank);
            output.commit(stop.records * kAttitudeRecordSize);
            result.records += stop.records;
            consumeWholeLines(input, static_cast<std::size_t>(stop.stop - lines.data()), stop.records);
            if (stop.records == room) {
                continue; // the room is used up; more lines may follow
            }
        }
        // The reader: one sample, which may begin a line that the kernel
        // left, cross a refill of the buffer or end the input.
        const ReadOutcome outcome = readNavSample(input, sample);
        if (outcome == ReadOutcome::Complete) {
            unsigned char* const out = output.room(kAttitudeRecordSize);
            if (output.error() != 0) {
                break;
            }
            if (acceptSample(sample, day, span, out)) {
                output.commit(kAttitudeRecordSize);
                ++result.records;
            }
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
