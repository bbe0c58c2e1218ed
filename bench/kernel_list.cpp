// Prints the names of the line kernels, one per line, in order of
// preference, from the one list that the tool chooses from; with --here,
// only those that this host runs. The benchmark, the cross-check and the
// extended checks take their kernels from it.

#include "core/kernels/line_kernel.hpp"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    const bool hereOnly = argc > 1 && std::string_view(argv[1]) == "--here";
    for (const LineKernel* kernel : lineKernels()) {
        if (!hereOnly || lineKernelRuns(*kernel)) {
            std::printf("%.*s\n", static_cast<int>(kernel->name.size()), kernel->name.data());
        }
    }
    return 0;
}
