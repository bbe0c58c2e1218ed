#include "time_line/time_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kSecond = kMicrosecondsPerSecond;
constexpr std::int64_t kHour = 3600 * kSecond;

std::unique_ptr<TimeLine> lineOf(std::initializer_list<std::int64_t> times) {
    auto line = std::make_unique<TimeLine>();
    std::uint64_t index = 0;
    for (const std::int64_t time : times) {
        (void)addTime(*line, index++, time);
    }
    return line;
}

// A step back of 23 to 24 hours crosses midnight and the times after it go
// on past 24:00; a step back just short of 23 hours, or of more than a day,
// is a step back.
TEST(TimeLine, MidnightIsCrossedByAStepBackOfTwentyThreeToTwentyFourHours) {
    const std::int64_t late = 24 * kHour - kSecond; // 23:59:59
    const auto crossing = lineOf({late - kSecond, late, 0, kSecond});
    EXPECT_EQ(crossing->midnight.count, 1u);
    EXPECT_EQ(crossing->midnight.listed[0].index, 2u);
    EXPECT_EQ(crossing->midnight.listed[0].to, 24 * kHour);
    EXPECT_EQ(crossing->backward.count, 0u);
    EXPECT_EQ(crossing->lastTime, 24 * kHour + kSecond);
    EXPECT_EQ(medianInterval(*crossing), kSecond);
    EXPECT_EQ(gapCount(*crossing), 0u);

    const struct {
        std::int64_t step;
        bool midnight;
    } steps[] = {{-23 * kHour, true},      {-23 * kHour + 1, false}, {-24 * kHour, true},
                 {-24 * kHour - 1, false}, {-kSecond, false},        {24 * kHour, false}};
    for (const auto& c : steps) {
        EXPECT_EQ(crossesMidnight(c.step), c.midnight) << c.step;
        const auto line = lineOf({30 * kHour, 30 * kHour + c.step});
        EXPECT_EQ(line->midnight.count, c.midnight ? 1u : 0u) << c.step;
        EXPECT_EQ(line->backward.count, !c.midnight && c.step < 0 ? 1u : 0u) << c.step;
    }
    // Two crossings: two days on.
    const auto twice = lineOf({late, 0, late, 0});
    EXPECT_EQ(twice->midnight.count, 2u);
    EXPECT_EQ(twice->lastTime, 48 * kHour);
}

// The rate counts the steps that are no gaps over their time: a 50 Hz leg
// whose times were each rounded to the microsecond reads 50 Hz, although
// its median step is a microsecond long. The gaps miss what they are
// longer than the median.
TEST(TimeLine, RateAndTheTimeThatGapsMiss) {
    auto line = std::make_unique<TimeLine>();
    std::int64_t t = 0;
    for (std::uint64_t i = 0; i <= 1000; ++i) {
        (void)addTime(*line, i, t);
        t += i % 2 == 0 ? 20001 : 19999;
    }
    (void)addTime(*line, 1001, line->lastTime + 5 * kSecond);
    EXPECT_EQ(medianInterval(*line), 20001);
    EXPECT_DOUBLE_EQ(samplingRate(*line), 50);
    EXPECT_EQ(gapCount(*line), 1u);
    EXPECT_DOUBLE_EQ(gapTime(*line), 5 * kSecond - 20001);
    EXPECT_EQ(samplingRate(*lineOf({5})), 0);
    EXPECT_EQ(gapTime(*lineOf({})), 0);
}

// The usual step, taken inline, leaves the time line as the general way
// does: random steps forward, back, repeated, long and across midnight.
TEST(TimeLine, TheUsualStepTakenInlineIsTheGeneralWay) {
    std::mt19937_64 random(33);
    auto inlined = std::make_unique<TimeLine>();
    auto general = std::make_unique<TimeLine>();
    std::int64_t time = 23 * kHour;
    for (std::uint64_t index = 0; index < 20000; ++index) {
        const auto pick = random() % 100;
        // Steps of a few lengths, so that the longest ones are often equal
        // or one apart.
        time = pick == 0   ? time - 23 * kHour - 1800 * kSecond
               : pick == 1 ? time - kSecond
               : pick == 2 ? time
                           : time + 1 + static_cast<std::int64_t>(random() % (pick < 10 ? 40 : 8));
        ASSERT_EQ(addTime(*inlined, index, time), addTimeInGeneral(*general, index, time));
    }
    // A step one longer than the five listed ones is listed.
    EXPECT_EQ(lineOf({0, 10, 20, 30, 40, 50, 61})->longest.listed[0].length(), 11);
    EXPECT_EQ(inlined->times, general->times);
    EXPECT_EQ(inlined->lastTime, general->lastTime);
    EXPECT_EQ(medianInterval(*inlined), medianInterval(*general));
    EXPECT_EQ(gapCount(*inlined), gapCount(*general));
    EXPECT_EQ(gapTime(*inlined), gapTime(*general));
    EXPECT_EQ(inlined->longest.count, general->longest.count);
    for (Findings<TimeStep> TimeLine::*const findings :
         {&TimeLine::longest, &TimeLine::backward, &TimeLine::repeated, &TimeLine::midnight}) {
        const Findings<TimeStep>& a = (*inlined).*findings;
        const Findings<TimeStep>& b = (*general).*findings;
        ASSERT_EQ(a.count, b.count);
        ASSERT_EQ(a.listedCount, b.listedCount);
        for (std::size_t i = 0; i < a.listedCount; ++i) {
            EXPECT_EQ(a.listed[i].index, b.listed[i].index);
            EXPECT_EQ(a.listed[i].length(), b.listed[i].length());
        }
    }
}

// Absurd times come near the 64-bit limit: the gap threshold stays within it.
TEST(TimeLine, TheGapThresholdOfAbsurdStepsHoldsWithin64Bits) {
    const auto line = lineOf({-4'000'000'000'000'000'000, 4'000'000'000'000'000'000});
    EXPECT_EQ(gapThreshold(*line), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(gapCount(*line), 0u);
}

} // namespace

namespace {

// Gaps of absurd times, 1 200 of them each a few thousand centuries long,
// miss more than 64 bits of microseconds hold: the missing time is held at
// its limit, never shown wrapped round to a negative one.
TEST(TimeLine, TheMissingTimeIsHeldAtItsLimit) {
    constexpr std::int64_t kJump = std::int64_t{200000} * 86400 * kSecond;
    auto line = std::make_unique<TimeLine>();
    std::uint64_t index = 0;
    for (int cycle = 0; cycle < 1200; ++cycle) {
        for (const std::int64_t base : {std::int64_t{0}, kJump}) {
            for (std::int64_t k = 0; k < 3; ++k) {
                (void)addTime(*line, index++, base + k * kSecond);
            }
        }
    }
    EXPECT_EQ(medianInterval(*line), kSecond);
    EXPECT_EQ(gapCount(*line), 1200u);
    EXPECT_GT(gapTime(*line), 1e19);
    EXPECT_EQ(missingTime(*line), kMostMissing);

    const auto few = lineOf({0, kSecond, 2 * kSecond, 3 * kSecond, 10 * kSecond + 1});
    EXPECT_EQ(missingTime(*few), 6 * kSecond + 1);
    EXPECT_EQ(missingTime(*lineOf({})), 0);
}

} // namespace

namespace {

// Of gaps of equal length the earliest is listed first, and a longer one
// before both.
TEST(TimeLine, EqualGapsAreListedEarliestFirst) {
    const auto line = lineOf({0, 1, 2, 7, 8, 13, 14, 22, 23});
    const std::vector<TimeStep> gaps = longestGaps(*line);
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].index, 7u);
    EXPECT_EQ(gaps[1].index, 3u);
    EXPECT_EQ(gaps[2].index, 5u);
}

} // namespace
