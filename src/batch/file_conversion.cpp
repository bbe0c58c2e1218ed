/*
 * Runs the checker over a text and gathers the records it hands out into a buffer for the output.
 * The checker calls writeRecords with a part's number, which is added to the first day;
 * convertWholeSamples flushes the rest and fills in the counts.
 */
#include "batch/file_conversion.hpp"

#include "core/attitude_record.hpp"
#include "core/byte_order.hpp"
#include "core/conversion.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Records gathered for one write of the output, as trelvo gathers them.
constexpr std::size_t kBufferBytes = kDefaultOutputCapacity;

struct RecordWriter {
    OutputBuffer& output;
    std::uint32_t day;
    std::uint64_t written = 0;
};

int writeRecords(void* context, std::size_t part, const unsigned char* records, std::size_t count) {
    auto& writer = *static_cast<RecordWriter*>(context);
    // The day wraps as a 32-bit field does, never as a signed overflow.
    const std::uint32_t day = writer.day + static_cast<std::uint32_t>(part);
    while (count != 0) {
        unsigned char* const out = writer.output.room(kAttitudeRecordSize);
        if (const int error = writer.output.error(); error != 0) {
            return error;
        }
        // As many whole records as the buffer has room for; the loop takes the rest after another
        // call of room.
        const std::size_t fit = std::min(count, writer.output.freeRoom() / kAttitudeRecordSize);
        std::memcpy(out, records, fit * kAttitudeRecordSize);
        for (std::size_t i = 0; i < fit; ++i) {
            // The day is set in the buffer's copy, as the checker's records are const.
            storeBigEndian32(out + i * kAttitudeRecordSize + kDayOffset, day);
        }
        writer.output.commit(fit * kAttitudeRecordSize);
        writer.written += fit;
        records += fit * kAttitudeRecordSize;
        count -= fit;
    }
    return 0;
}

} // namespace

FileConversion convertWholeSamples(ByteSource source, ByteSink output, std::int32_t day) {
    OutputBuffer buffer(output, kBufferBytes);
    RecordWriter writer{buffer, static_cast<std::uint32_t>(day)};
    const RecordSink sink{writeRecords, &writer};
    FileConversion conversion;
    conversion.report = checkNavText(source, nullptr, &sink);
    // The flush runs even after a failed write, but its error does not replace an earlier one.
    if (const int error = buffer.flush(); conversion.report.writeError == 0) {
        conversion.report.writeError = error;
    }
    conversion.written = writer.written;
    conversion.firstDay = day;
    // Two midnight crossings make three days.
    conversion.days = conversion.report.time.midnight.count + 1;
    return conversion;
}
