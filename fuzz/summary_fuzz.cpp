// Fuzzes the summary and the plot on any file of records: every form of the
// summary is made, the JSON line parses as JSON, and the drawing parses as
// XML with every coordinate a finite number. The first byte chooses how the
// rest becomes records: as a record file, 172 bytes a record (a part at the
// end is a partial record), or compact, 13 bytes a record (a day step, the
// seconds and microseconds, and a value for every carried slot), so that
// the fuzzer reaches many records with times near one another.

#include "core/attitude_record.hpp"
#include "drawing_check.hpp"
#include "json_check.hpp"
#include "records/record_plot.hpp"
#include "records/record_summary.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::int32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                     std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
}

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool compact = (data[0] & 1) != 0;
    const std::uint8_t* p = data + 1;
    std::size_t left = size - 1;
    const auto summary = std::make_unique<RecordSummary>();
    const auto plot = std::make_unique<RecordPlot>();
    SettledRecords settled;
    const auto draw = [&] {
        for (std::size_t i = 0; i < settled.count; ++i) {
            addToPlot(*plot, settled.records[i]);
        }
    };
    std::int32_t day = 7;
    const std::size_t recordSize = compact ? 13 : kAttitudeRecordSize;
    for (; left >= recordSize; p += recordSize, left -= recordSize) {
        AttitudeRecord record;
        if (compact) {
            day += static_cast<std::int8_t>(p[0]) / 64; // mostly the same day
            record.day = day;
            record.seconds = bigEndian32(p + 1) % (200000 + 1);
            record.microseconds = bigEndian32(p + 5) % 1000000;
            float value = 0;
            std::memcpy(&value, p + 9, sizeof value);
            for (const CarriedColumn& carried : kCarriedColumns) {
                record.slots[carried.slot - 1] = value;
            }
        } else {
            record = decodeAttitudeRecord(p);
        }
        addToSummary(*summary, record, settled);
        draw();
    }
    closeSummary(*summary, 0, compact ? 0 : left, settled);
    draw();

    const std::string json = summaryJson(*summary, "f\x1f\xef\xbf\xbe");
    if (json.empty() || json.back() != '\n' || !json_check::valid(json.substr(0, json.size() - 1))) {
        fail("the summary's JSON does not parse", json);
    }
    if (summaryText(*summary, "f").empty() || summaryBrief(*summary, "f").empty()) {
        fail("a summary form is empty", json);
    }
    const std::string svg = plotSvg(*plot, *summary, "f\x1f\xef\xbf\xbf<&>");
    if (const std::string fault = drawing_check::fault(svg); !fault.empty()) {
        fail(fault.c_str(), json);
    }
    return 0;
}
