#pragma once

// The conversion loop with a kernel given, or none (nullptr: the reader
// alone), for the tests, the fuzzers and the benchmark, which hold the
// kernels to the reader; convert (conversion.hpp) runs it with the kernel
// that this host chooses.

#include "core/conversion.hpp"
#include "core/kernels/line_kernel.hpp"

ConversionResult convertWithKernel(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span,
                                   const LineKernel* kernel);
