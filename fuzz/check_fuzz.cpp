// Fuzzes trelvo-check on any text: its account of trelvo's run (records,
// span line, or the line where it stops and why) is the run that convert
// makes of the same text, and its whole report, in each of its three forms,
// and its cleaned text are the same whatever the size of the reads and
// whichever line kernel reads the common lines, or none.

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

Checked checkText(std::string_view text, std::size_t chunk, std::size_t capacity, const LineKernel* kernel) {
    MemorySource source{text, chunk};
    Checked checked;
    const CleanedSink sink{startPart, writePart, &checked.parts};
    checked.report = checkNavTextWithKernel(source.source(), kernel, &sink, nullptr, capacity);
    return checked;
}

void checkSameReport(const Checked& checked, const Checked& whole) {
    check(reportText(checked.report, "f") == reportText(whole.report, "f"), "the report whatever the reads");
    check(briefLine(checked.report, "f") == briefLine(whole.report, "f"),
          "the brief line whatever the reads");
    check(jsonLine(checked.report, "f") == jsonLine(whole.report, "f"), "the JSON line whatever the reads");
    check(checked.parts == whole.parts, "the cleaned text whatever the reads");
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
    // The reader alone, read whole, against each kernel that this host
    // runs, read in pieces.
    const Checked whole = checkText(text, wholeCapacity, wholeCapacity, nullptr);
    check(accountOf(whole.report) == convertedAccount(text, chunk, capacity), "the account is trelvo's run");
    checkSameReport(checkText(text, chunk, capacity, nullptr), whole);
    for (const LineKernel* kernel : lineKernels()) {
        if (lineKernelRuns(*kernel)) {
            checkSameReport(checkText(text, chunk, capacity, kernel), whole);
        }
    }
    return 0;
}
