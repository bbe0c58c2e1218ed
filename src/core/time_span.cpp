#include "core/time_span.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero; a value outside the signed 32-bit range, or not a
// number, becomes -2147483648.
std::int32_t truncateToInt32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) {
        return static_cast<std::int32_t>(x);
    }
    return std::numeric_limits<std::int32_t>::min();
}

void appendField(std::string& line, std::int32_t value) {
    std::array<char, 16> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ec; // 16 characters hold any 32-bit integer
    const auto length = static_cast<std::size_t>(end - digits.data());
    if (length < 2) {
        line.push_back(' ');
    }
    line.append(digits.data(), length);
}

} // namespace

SpanClock spanClock(double time) {
    // The products are correctly rounded doubles: the same value as the exact
    // product rounded once, which is what the clock is defined on. Minutes and
    // seconds are not derived from the hours or from each other, so a product
    // that lands just below a whole number lowers that item only (2.05 gives
    // 2 h 2 min 59 s). fmod is exact; an infinite product gives NaN and so
    // -2147483648.
    return {truncateToInt32(time), truncateToInt32(std::fmod(time * 60.0, 60.0)),
            truncateToInt32(std::fmod(time * 3600.0, 60.0))};
}

std::string spanLine(const TimeSpan& span) {
    const SpanClock first = spanClock(span.minTime);
    const SpanClock last = spanClock(span.maxTime);
    std::string line;
    line.reserve(48);
    appendField(line, first.hours);
    appendField(line, first.minutes);
    appendField(line, first.seconds);
    line.push_back('_');
    appendField(line, last.hours);
    appendField(line, last.minutes);
    appendField(line, last.seconds);
    line.push_back('\n');
    return line;
}
