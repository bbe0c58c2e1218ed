#pragma once

// What a run does with a complete sample, whether the reader or a line
// kernel read it: a time of zero, of either sign, marks a
// sample that is not converted, which is dropped; any other sample is
// accepted: its time widens the span, and its record is written with the
// day.

#include "core/attitude_record.hpp"
#include "core/nav_sample.hpp"
#include "core/time_span.hpp"

#include <cstdint>

// Takes a complete sample into the run: false, and nothing changed, when it
// is dropped; else widens the span with its time, writes its record at out
// (kAttitudeRecordSize bytes, which must be free; over a blank record of the
// day, only the sample's fields) and returns true.
template <RecordForm form = RecordForm::whole>
inline bool acceptSample(const NavSample& sample, std::int32_t day, TimeSpan& span, unsigned char* out) {
    if (sample.time == 0.0) {
        return false;
    }
    include(span, sample.time);
    if constexpr (form == RecordForm::whole) {
        writeAttitudeRecord(out, day, sample);
    } else {
        writeSampleFields(out, sample);
    }
    return true;
}
