// The one list of line kernels and the choice among them.

#include "core/kernels/line_kernel.hpp"

#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

// Each kernel's file defines its entry. The list, in order of preference:
// the first that a host runs is the one its runs take. A new kernel is one
// more file and one more entry here.
extern const LineKernel kAvx2Kernel, kScalarKernel;
namespace {
constexpr std::array<const LineKernel*, 2> kLineKernels{&kAvx2Kernel, &kScalarKernel};

// Whether the processor and the system support a feature that a kernel is
// compiled for, as the compiler's runtime finds it (for the vector
// registers it asks the system too). A feature not in this table is taken
// as missing, so a kernel that names one never runs.
bool hostHas(std::string_view feature) {
#if defined(__x86_64__) && defined(__GNUC__)
    const std::pair<std::string_view, bool> known[] = {
        {"popcnt", __builtin_cpu_supports("popcnt")},
        {"avx2", __builtin_cpu_supports("avx2")},
        {"bmi", __builtin_cpu_supports("bmi")},
        {"bmi2", __builtin_cpu_supports("bmi2")},
    };
    for (const auto& [name, present] : known) {
        if (name == feature) {
            return present;
        }
    }
#else
    (void)feature;
#endif
    return false;
}

} // namespace

std::span<const LineKernel* const> lineKernels() {
    return kLineKernels;
}

const LineKernel* lineKernelNamed(std::string_view name) {
    for (const LineKernel* kernel : kLineKernels) {
        if (kernel->name == name) {
            return kernel;
        }
    }
    return nullptr;
}

bool lineKernelRuns(const LineKernel& kernel) {
    if (kernel.convert == nullptr) {
        return false;
    }
    std::string_view rest = kernel.features;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (!hostHas(rest.substr(0, comma))) {
            return false;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
}

const LineKernel* chosenLineKernel() {
#ifdef TRELVO_FORCED_LINE_KERNEL
    if (std::string_view(TRELVO_FORCED_LINE_KERNEL) == "none") {
        return nullptr; // the reader alone, to measure it
    }
    if (const LineKernel* forced = lineKernelNamed(TRELVO_FORCED_LINE_KERNEL);
        forced != nullptr && lineKernelRuns(*forced)) {
        return forced;
    }
#endif
    for (const LineKernel* kernel : kLineKernels) {
        if (lineKernelRuns(*kernel)) {
            return kernel;
        }
    }
    return &kScalarKernel;
}

KernelStop convertCommonLines(const LineKernel& kernel, const char* first, const char* last,
                              unsigned char* out, std::size_t room, std::int32_t day, TimeSpan& span,
                              RecordForm form) {
    assert(first <= last && (first == last || last[-1] == '\n'));
    assert(lineKernelRuns(kernel));
    return (form == RecordForm::whole ? kernel.convert : kernel.convertOverBlank)(first, last, out, room, day,
                                                                                  span);
}

KernelStop convertCommonLinesTold(const LineKernel& kernel, const char* first, const char* last,
                                  unsigned char* out, std::size_t room, std::int32_t day, TimeSpan& span,
                                  LineEnds* ends) {
    assert(first <= last && (first == last || last[-1] == '\n'));
    assert(static_cast<std::uint64_t>(last - first) <= std::numeric_limits<std::uint32_t>::max());
    assert(lineKernelRuns(kernel));
    return kernel.convertOverBlankTold(first, last, out, room, day, span, ends);
}
