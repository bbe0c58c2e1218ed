// Checks a text as trelvo-check does, through the same checker, with the
// line kernel named on the command line (one of kernel_list --here), or
// "none" for the reader alone: the cost guard counts the checker with each
// kernel, where the program takes the first that its host runs. Prints the
// brief line.
//
//   kernel_check KERNEL IN

#include "check/check_report.hpp"
#include "check/nav_check.hpp"
#include "named_kernel.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kernel_check KERNEL IN\n", stderr);
        return 1;
    }
    const LineKernel* kernel = nullptr;
    if (!namedKernel("kernel_check", argv[1], kernel)) {
        return 1;
    }
    std::FILE* in = std::fopen(argv[2], "rb");
    if (in == nullptr) {
        std::perror("kernel_check");
        return 1;
    }
    const CheckReport report = checkNavTextWithKernel(ByteSource{&readFile, in}, kernel);
    std::fclose(in);
    std::fputs(briefLine(report, argv[2]).c_str(), stdout);
    return report.readError != 0 ? 1 : 0;
}
