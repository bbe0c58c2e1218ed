#include "core/attitude_record.hpp"
#include "drawing_check.hpp"
#include "records/record_plot.hpp"
#include "records/record_summary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kTen = 36000 * kSecond;

AttitudeRecord at(std::int64_t time, double slot1, std::int32_t day = 1) {
    AttitudeRecord record;
    record.day = day;
    record.seconds = static_cast<std::int32_t>(time / kSecond);
    record.microseconds = static_cast<std::int32_t>(time % kSecond);
    record.slots[0] = slot1;
    record.slots[1] = 7.0; // slot 2: a constant
    return record;
}

// A file's records taken as the program takes them: each settled record
// from the summary into the plot.
struct Drawn {
    std::unique_ptr<RecordSummary> summary = std::make_unique<RecordSummary>();
    std::unique_ptr<RecordPlot> plot = std::make_unique<RecordPlot>();

    void add(const AttitudeRecord& record) {
        SettledRecords settled;
        addToSummary(*summary, record, settled);
        draw(settled);
    }
    void close() {
        SettledRecords settled;
        closeSummary(*summary, 0, 0, settled);
        draw(settled);
    }
    void draw(const SettledRecords& settled) {
        for (std::size_t i = 0; i < settled.count; ++i) {
            addToPlot(*plot, settled.records[i]);
        }
    }
};

std::size_t columnOf(const PlotColumns& columns, std::int64_t time) {
    return static_cast<std::size_t>((time - columns.start) * static_cast<std::int64_t>(kPlotColumns) /
                                    columns.span);
}

// 300 000 records at 50 Hz with a gap of a minute in the middle, slot 1
// counting the records: every value lands in the column of its time, none
// is lost, and the gap is shaded where it is.
TEST(RecordPlot, EachColumnHoldsTheRangeOfItsTimeAndGapsAreShaded) {
    Drawn d;
    constexpr std::int64_t kRecords = 300000;
    constexpr std::int64_t kGapAfter = 150000;
    constexpr std::int64_t kGap = 60 * kSecond;
    const auto timeOf = [](std::int64_t i) { return kTen + i * 20000 + (i > kGapAfter ? kGap : 0); };
    for (std::int64_t i = 0; i < kRecords; ++i) {
        d.add(at(timeOf(i), static_cast<double>(i)));
    }
    d.close();
    EXPECT_EQ(d.plot->records, static_cast<std::uint64_t>(kRecords));
    EXPECT_EQ(d.plot->minTime, kTen);
    EXPECT_EQ(d.plot->maxTime, timeOf(kRecords - 1));

    const auto columns = std::make_unique<PlotColumns>(plotColumns(*d.plot, *d.summary));
    EXPECT_EQ(columns->start, kTen);
    EXPECT_EQ(columns->span, timeOf(kRecords - 1) - kTen);
    double previousMax = -1;
    std::size_t withValues = 0;
    for (std::size_t c = 0; c < kPlotColumns; ++c) {
        if (columns->min[0][c] > columns->max[0][c]) {
            continue;
        }
        ++withValues;
        EXPECT_GT(columns->min[0][c], previousMax) << "column " << c; // in the order of time
        previousMax = columns->max[0][c];
        EXPECT_EQ(columns->min[1][c], 7.0);
    }
    EXPECT_EQ(previousMax, static_cast<double>(kRecords - 1));
    EXPECT_GT(withValues, kPlotColumns * 9 / 10);

    const std::size_t gapFirst = columnOf(*columns, timeOf(kGapAfter));
    const std::size_t gapLast = columnOf(*columns, timeOf(kGapAfter + 1));
    ASSERT_GT(gapLast, gapFirst + 5); // a minute in 6060 s
    for (std::size_t c = 0; c < kPlotColumns; ++c) {
        const bool inGap = c >= gapFirst && c < gapLast;
        if (c + 1 < gapFirst || c > gapLast) {
            EXPECT_FALSE(columns->gap[c]) << "column " << c;
        } else if (inGap) {
            EXPECT_TRUE(columns->gap[c]) << "column " << c;
        }
    }

    // The drawing's size does not follow the records.
    const std::string svg = plotSvg(*d.plot, *d.summary, "a <b>.bin");
    EXPECT_LT(svg.size(), 150000u);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1110\" height=\"", 0), 0u);
    EXPECT_NE(svg.find("a &lt;b&gt;.bin: 300000 records"), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\""), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// Records before the first one widen the bins towards earlier times.
TEST(RecordPlot, TimesBeforeTheFirstAreDrawnToo) {
    Drawn d;
    for (std::int64_t i = 0; i < 1000; ++i) {
        d.add(at(kTen + i * 100000, 1.0));
    }
    for (std::int64_t i = 0; i < 10; ++i) {
        d.add(at(kTen - 3600 * kSecond + i * 100000, -5.0));
    }
    d.close();
    EXPECT_EQ(d.plot->minTime, kTen - 3600 * kSecond);
    const auto columns = std::make_unique<PlotColumns>(plotColumns(*d.plot, *d.summary));
    EXPECT_EQ(columns->min[0][0], -5.0);
    EXPECT_EQ(columns->max[0][kPlotColumns - 1], 1.0);
    std::uint64_t records = 0;
    for (const PlotBin& bin : d.plot->bins) {
        records += bin.records;
    }
    EXPECT_EQ(records, 1010u);
}

TEST(RecordPlot, OneRecordOrNone) {
    Drawn one;
    one.add(at(kTen, 3.0));
    one.close();
    const auto columns = std::make_unique<PlotColumns>(plotColumns(*one.plot, *one.summary));
    EXPECT_EQ(columns->span, kSecond);
    EXPECT_EQ(columns->min[0][kPlotColumns / 2], 3.0);
    EXPECT_NE(plotSvg(*one.plot, *one.summary, "one").find("one: 1 record,"), std::string::npos);

    Drawn none;
    none.close();
    const std::string svg = plotSvg(*none.plot, *none.summary, "none");
    EXPECT_NE(svg.find("none: 0 records"), std::string::npos);
    EXPECT_NE(svg.find("no finite value"), std::string::npos);
}

// Every drawing parses as XML and every coordinate in it is a number: a
// constant slot, one at the largest double of either sign, a range wider
// than the doubles', denormals (two whose halves meet), not a number, one
// record, two records 4 ms apart (a bin boundary).
TEST(RecordPlot, EveryCoordinateIsAFiniteNumber) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const std::vector<std::vector<double>> slotValues = {
        {5, 5, 5},
        {kMax, kMax, kMax},
        {-kMax, -kMax},
        {-1e308, 1e308, 0},
        {-kMax, kMax},
        {4.9e-324, 1e-323, 0},
        // Two subnormals whose halves round to the same double.
        {63 * std::numeric_limits<double>::denorm_min(), 64 * std::numeric_limits<double>::denorm_min()},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()},
        {1},
    };
    for (const auto& values : slotValues) {
        Drawn d;
        for (std::size_t i = 0; i < values.size(); ++i) {
            d.add(at(kTen + static_cast<std::int64_t>(i) * 200000, values[i]));
        }
        d.close();
        EXPECT_EQ(drawing_check::fault(plotSvg(*d.plot, *d.summary, "v")), "") << values[0];
    }
    Drawn bins;
    bins.add(at(10 * kSecond, 1));
    bins.add(at(10 * kSecond + 4096, 2));
    bins.close();
    EXPECT_EQ(drawing_check::fault(plotSvg(*bins.plot, *bins.summary, "b")), "");
}

// A name is shown as messages show it, and the two characters that XML
// has no place for as their bytes.
TEST(RecordPlot, NamesThatXmlCannotCarry) {
    Drawn d;
    d.add(at(kTen, 1));
    d.close();
    const std::string svg = plotSvg(*d.plot, *d.summary, "a\xef\xbf\xbe\xef\xbf\xbf\x1f&.bin");
    EXPECT_EQ(drawing_check::fault(svg), "");
    EXPECT_NE(svg.find(R"(a\xef\xbf\xbe\xef\xbf\xbf\x1f&amp;.bin: 1 record)"), std::string::npos);
}

// A step of exactly the gap threshold is not shaded, one a microsecond
// longer is, and a gap narrower than a column still shades one.
TEST(RecordPlot, GapsShadedBeyondTheThresholdAndAtLeastAColumnWide) {
    Drawn d;
    std::int64_t t = kTen;
    for (int i = 0; i < 4000; ++i) {
        d.add(at(t += 100000, 1)); // 0.1 s
    }
    const std::int64_t atThreshold = t;
    d.add(at(t += 150000, 1)); // the threshold: no gap
    for (int i = 0; i < 4000; ++i) {
        d.add(at(t += 100000, 1));
    }
    const std::int64_t beyond = t;
    d.add(at(t += 150001, 1)); // a gap, within one column (1.2 s)
    for (int i = 0; i < 4000; ++i) {
        d.add(at(t += 100000, 1));
    }
    d.close();
    const auto columns = std::make_unique<PlotColumns>(plotColumns(*d.plot, *d.summary));
    std::size_t shaded = 0;
    for (const bool gap : columns->gap) {
        shaded += gap ? 1 : 0;
    }
    ASSERT_EQ(columnOf(*columns, beyond), columnOf(*columns, beyond + 150001));
    EXPECT_EQ(shaded, 1u);
    EXPECT_TRUE(columns->gap[columnOf(*columns, beyond)]);
    EXPECT_FALSE(columns->gap[columnOf(*columns, atThreshold)]);
}

// A leg across midnight runs on past 24:00 on one axis, the crossing and a
// step back marked; each panel is named by its slot and text column and
// has round values at its left (slot 1 runs from 0 to almost 100).
TEST(RecordPlot, MidnightAxisMarksNamesAndRoundValues) {
    Drawn d;
    const std::int64_t late = 86400 * kSecond - 1800 * kSecond; // 23:30
    for (std::int64_t i = 0; i < 3600; ++i) {
        const std::int64_t time = (late + i * kSecond) % (86400 * kSecond);
        d.add(at(time, static_cast<double>(i) / 36)); // slot 1 from 0 to 100
    }
    d.add(at(std::int64_t{20} * 60 * kSecond, 1)); // 00:20 after 00:29:59: a step back
    d.close();
    EXPECT_EQ(d.summary->line.midnight.count, 1u);
    const std::string svg = plotSvg(*d.plot, *d.summary, "night");
    EXPECT_EQ(drawing_check::fault(svg), "");
    EXPECT_NE(svg.find(">24:00</text>"), std::string::npos);
    EXPECT_NE(svg.find(">midnight</text>"), std::string::npos);
    EXPECT_NE(svg.find(">back</text>"), std::string::npos);
    EXPECT_NE(svg.find(">slot1 (text column 2)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">slot5 (text column 7)</text>"), std::string::npos);
    for (const char* value : {">0</text>", ">20</text>", ">40</text>", ">80</text>"}) {
        EXPECT_NE(svg.find(value), std::string::npos) << value;
    }
}

} // namespace
