#pragma once

// A summary of records held in memory, closed as the dump closes a file's.

#include "records/record_summary.hpp"

#include <memory>
#include <vector>

inline std::unique_ptr<RecordSummary> summarize(const std::vector<AttitudeRecord>& records) {
    auto summary = std::make_unique<RecordSummary>();
    for (const AttitudeRecord& record : records) {
        addToSummary(*summary, record);
    }
    closeSummary(*summary, 0, 0);
    return summary;
}
