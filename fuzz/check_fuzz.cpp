// Fuzzes trelvo-check on any text: its account of trelvo's run (records,
// span line, or the line where it stops and why) is the run that convert
// makes of the same text, and its whole report, in each of its three forms,
// and its cleaned text are the same whatever the size of the reads.

#include "check/check_report.hpp"
#include "check/nav_check.hpp"
#include "run_account.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "check property broken: %s\n", what);
        std::abort();
    }
}

struct Checked {
    CheckReport report;
    std::vector<std::string> parts;
};

int startPart(void* context, std::size_t) {
    static_cast<std::vector<std::string>*>(context)->emplace_back();
    return 0;
}

int writePart(void* context, std::string_view bytes) {
    static_cast<std::vector<std::string>*>(context)->back() += bytes;
    return 0;
}

Checked checkText(std::string_view text, std::size_t chunk, std::size_t capacity) {
    MemorySource source{text, chunk};
    Checked checked;
    const CleanedSink sink{startPart, writePart, &checked.parts};
    checked.report = checkNavText(source.source(), &sink, nullptr, capacity);
    return checked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // Reads from the smallest to a few blocks of the line kernels, into
    // buffers from the smallest to twice the text.
    const std::size_t chunk = 1 + data[0] % 67;
    const std::size_t capacity = kMinimumInputCapacity << (data[0] % 6);
    const std::size_t wholeCapacity = std::max(2 * size, kMinimumInputCapacity);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Checked whole = checkText(text, wholeCapacity, wholeCapacity);
    check(accountOf(whole.report) == convertedAccount(text, chunk, capacity), "the account is trelvo's run");
    const Checked piecewise = checkText(text, chunk, capacity);
    check(reportText(piecewise.report, "f") == reportText(whole.report, "f"),
          "the report whatever the reads");
    check(briefLine(piecewise.report, "f") == briefLine(whole.report, "f"),
          "the brief line whatever the reads");
    check(jsonLine(piecewise.report, "f") == jsonLine(whole.report, "f"), "the JSON line whatever the reads");
    check(piecewise.parts == whole.parts, "the cleaned text whatever the reads");
    return 0;
}
