// Fuzzes the reader against the plain reference reader: for any bytes, and
// any read size and buffer capacity that the first two bytes choose, both
// must give the same outcomes, samples, positions, lines and faults.

#include "reader_events.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t chunk = 1 + data[0] % 128;
    const std::size_t capacity = kMinimumInputCapacity + data[1];
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto real = readEvents(text, chunk, capacity);
    const auto reference = referenceEvents(text);
    if (real != reference) {
        std::ostringstream report;
        report << "reader and reference differ (chunk " << chunk << ", capacity " << capacity << ")\n";
        for (std::size_t i = 0; i < real.size() || i < reference.size(); ++i) {
            report << "  real      " << (i < real.size() ? real[i] : Event{}) << "\n"
                   << "  reference " << (i < reference.size() ? reference[i] : Event{}) << "\n";
        }
        std::fputs(report.str().c_str(), stderr);
        std::abort();
    }
    return 0;
}
