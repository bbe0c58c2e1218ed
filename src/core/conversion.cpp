#include "core/conversion.hpp"

#include "core/conversion_loop.hpp"
#include "core/kernels/kernel_conversion.hpp"

#include <cstdint>

ConversionResult convert(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span) {
    return convertWithKernel(input, output, day, span, chosenLineKernel());
}

ConversionResult convertWithKernel(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span,
                                   const LineKernel* kernel) {
    NoObserver none;
    return convertObserved(input, output, day, span, kernel, none);
}
