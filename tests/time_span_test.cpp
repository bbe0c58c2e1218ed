#include "core/time_span.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct SpanCase {
    std::vector<double> times;
    std::string line;
};

TEST(TimeSpan, LineOfTheAcceptedTimes) {
    const SpanCase cases[] = {
        {{}, "24 036_ 0 0-36"},
        {{9.5, 10.0, 10.75}, " 930 0_1045 0"},
        {{10.75, 9.5}, " 930 0_1045 0"},
        {{12, 13, 12.5, 11}, "11 0 0_13 0 0"}, // the bounds move only outward
        {{12}, "12 0 0_12 0 0"},
        {{23.999999}, "235959_235959"},
        {{1.025}, " 1 129_ 1 129"}, // T * 3600 rounds to just below 3690
        {{2.05}, " 2 259_ 2 259"},  // both products round to just below
        {{8.7}, " 84259_ 84259"},   // only T * 3600 rounds to just below
        {{30}, "24 036_30 0 0"},    // the initial minimum stands
        {{123.5}, "24 036_12330 0"},
        {{-1.5}, "-1-30 0_ 0 0-36"},
        {{0.0001}, " 0 0 0_ 0 0 0"},
        {{3000000000.0}, "24 036_-2147483648 0 0"},
        {{1e308}, "24 036_-2147483648-2147483648-2147483648"}, // products overflow
        {{std::nan("")}, "24 036_ 0 0-36"},
    };
    for (const auto& c : cases) {
        TimeSpan span;
        for (const double t : c.times) {
            include(span, t);
        }
        EXPECT_EQ(spanLine(span), c.line + "\n");
    }
}

} // namespace
