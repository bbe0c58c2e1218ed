#pragma once

// The formats of a check's report (nav_check.hpp): the verdict, the report
// for a person, the brief line for a campaign and the JSON line. Pure: the
// program writes what they return.

#include "check/nav_check.hpp"
#include "cli/verdict.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// Failed: the text could not be read whole (or its cleaned text written);
// Findings: trelvo would not convert every line of it, whole, into its own
// record, or its time line has gaps, steps back or crosses midnight.
Verdict verdictOf(const CheckReport& report);

// The report for a person: a first line "NAME: VERDICT", then one indented
// line per finding. name is escaped here.
std::string reportText(const CheckReport& report, std::string_view name);
// One line for a campaign: name, verdict, samples, first and last time,
// rate, gaps and missing time, backward steps, midnight, first bad line.
std::string briefLine(const CheckReport& report, std::string_view name);
// One JSON object on one line, every key always present.
std::string jsonLine(const CheckReport& report, std::string_view name);
