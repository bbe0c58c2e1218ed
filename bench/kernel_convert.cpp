// Converts as trelvo does, through the same conversion loop, with the line
// kernel named on the command line (one of kernel_list --here), or "none"
// for the reader alone: one build checks each kernel on whole files,
// where the tool takes the first that its host runs. Writes the records to
// OUT and the time-span line on standard output.
//
//   kernel_convert KERNEL IN OUT DAY

#include "core/conversion.hpp"
#include "core/kernels/kernel_conversion.hpp"
#include "core/time_span.hpp"
#include "named_kernel.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

int writeFile(void* context, const unsigned char* data, std::size_t size) {
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size ? 0 : EIO;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: kernel_convert KERNEL IN OUT DAY\n", stderr);
        return 1;
    }
    const LineKernel* kernel = nullptr;
    if (!namedKernel("kernel_convert", argv[1], kernel)) {
        return 1;
    }
    std::FILE* in = std::fopen(argv[2], "rb");
    std::FILE* out = std::fopen(argv[3], "wb");
    if (in == nullptr || out == nullptr) {
        std::perror("kernel_convert");
        return 1;
    }
    NavInput input(ByteSource{&readFile, in});
    OutputBuffer output(ByteSink{&writeFile, out}, kDefaultOutputCapacity);
    TimeSpan span;
    const ConversionResult result =
        convertWithKernel(input, output, static_cast<std::int32_t>(std::atol(argv[4])), span, kernel);
    std::fclose(in);
    if (std::fclose(out) != 0 || result.outcome != ConversionOutcome::Completed) {
        std::fputs("kernel_convert: the conversion did not complete\n", stderr);
        return 1;
    }
    std::fputs(spanLine(span).c_str(), stdout);
    return 0;
}
