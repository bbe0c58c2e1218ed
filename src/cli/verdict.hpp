#pragma once

// A file's verdict in a campaign, as trelvo-check and trelvo-dump's summary
// give it: one word on each brief line, and the exit status that tells
// alone how the worst file of a call went. What makes a finding is each
// program's own (nav_check.hpp, record_summary.hpp); the words and the
// statuses are shared, so that one batch script reads them alike.

#include "cli/exit_status.hpp"

#include <string_view>

enum class Verdict { Ok, Findings, Failed };

constexpr std::string_view verdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Findings:
        return "findings";
    case Verdict::Failed:
        break;
    }
    return "failed";
}

constexpr int verdictStatus(Verdict verdict) {
    switch (verdict) {
    case Verdict::Ok:
        return kStatusSuccess;
    case Verdict::Findings:
        return kStatusFindings;
    case Verdict::Failed:
        break;
    }
    return kStatusFailure;
}

// Of two statuses of files, the one that says more is wrong: a failure, then
// findings, then success.
constexpr int worseStatus(int a, int b) {
    const auto rank = [](int status) {
        return status == kStatusSuccess ? 0 : status == kStatusFindings ? 1 : 2;
    };
    return rank(a) >= rank(b) ? a : b;
}
