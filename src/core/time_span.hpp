#pragma once

// The time span of a run: the smallest and largest time it accepted, widened
// sample by sample, and the line that shows it at the end of a run.

#include <cstdint>
#include <string>

// The smallest and largest accepted time of a run, in decimal hours. The
// initial values lie just outside a day and stand until a time passes them;
// the span keeps no count and no mark of whether anything was accepted.
struct TimeSpan {
    double minTime = 24.01;
    double maxTime = -0.01;
};

// Takes an accepted time into the span. Both comparisons are strict, so a
// time that is not a number changes neither bound. Inline: the line kernel
// keeps a span in registers.
inline void include(TimeSpan& span, double time) {
    span.minTime = time < span.minTime ? time : span.minTime;
    span.maxTime = time > span.maxTime ? time : span.maxTime;
}

// Hours, minutes and seconds of a bound, each formed from it on its own.
struct SpanClock {
    std::int32_t hours;
    std::int32_t minutes;
    std::int32_t seconds;
};

SpanClock spanClock(double time);

// The time-span line, newline included: each item right-aligned in a field
// of two, padded with spaces and never cut, "_" between the two bounds.
std::string spanLine(const TimeSpan& span);
