// Checks a text as trelvo-check does, through the same checker, with the
// line kernel named on the command line (one of kernel_list --here), or
// "none" for the reader alone: the cost guard counts the checker with each
// kernel, where the program takes the first that its host runs. Prints the
// brief line.
//
//   kernel_check KERNEL IN

#include "check/check_report.hpp"
#include "check/nav_check.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

int readFile(void* context, char* destination, std::size_t size, std::size_t& got) {
    auto* file = static_cast<std::FILE*>(context);
    got = std::fread(destination, 1, size, file);
    return got == 0 && std::ferror(file) != 0 ? EIO : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kernel_check KERNEL IN\n", stderr);
        return 1;
    }
    const std::string_view name = argv[1];
    const LineKernel* kernel = name == "none" ? nullptr : lineKernelNamed(name);
    if (name != "none" && (kernel == nullptr || !lineKernelRuns(*kernel))) {
        std::fprintf(stderr, "kernel_check: this host runs no line kernel named %s\n", argv[1]);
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
