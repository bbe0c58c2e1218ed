#include "core/attitude_record.hpp"
#include "drawing_check.hpp"
#include "records/record_plot.hpp"
#include "records/record_summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

std::uint64_t recordsInBins(const RecordPlot& plot) {
    std::uint64_t records = 0;
    for (const PlotBin& bin : plot.bins) {
        records += bin.records;
    }
    return records;
}

// The bins cover every record taken: a time a whole cover's width after the
// first widens them (the bin it would have had is past the last one), as
// does one before the first; one just inside the cover does not.
TEST(RecordPlot, TheBinsCoverEveryRecordAtTheirEdges) {
    const struct {
        std::int64_t after; // the second record's time after the first's
        std::int64_t width;
    } cases[] = {
        {static_cast<std::int64_t>(kPlotBins) - 1, 1},
        {static_cast<std::int64_t>(kPlotBins), 2},
        {2 * static_cast<std::int64_t>(kPlotBins), 4},
        {-1, 2},
    };
    for (const auto& c : cases) {
        Drawn d;
        d.add(at(10 * kSecond + 5, 1));
        d.add(at(10 * kSecond + 5 + c.after, 2));
        d.close();
        EXPECT_EQ(d.plot->width, c.width) << c.after;
        EXPECT_EQ(recordsInBins(*d.plot), 2u) << c.after;
        const auto columns = std::make_unique<PlotColumns>(plotColumns(*d.plot, *d.summary));
        EXPECT_EQ(*std::min_element(columns->min[0].begin(), columns->min[0].end()), 1.0) << c.after;
        EXPECT_EQ(*std::max_element(columns->max[0].begin(), columns->max[0].end()), 2.0) << c.after;
    }
}

// A bin is drawn in the column of its middle. Over 1 048 575 us the bins
// are 256 us wide and the columns 1 048.575 us: the bin from 1 024 to
// 1 280 us starts in the first column and has its middle in the second.
TEST(RecordPlot, ABinIsDrawnInTheColumnOfItsMiddle) {
    Drawn d;
    d.add(at(kTen + 1, 1));
    d.add(at(kTen + 1 + 1100, 5));
    d.add(at(kTen + 1 + 1048575, 1));
    d.close();
    ASSERT_EQ(d.plot->width, 256);
    const auto columns = std::make_unique<PlotColumns>(plotColumns(*d.plot, *d.summary));
    ASSERT_EQ(columns->span, 1048575);
    EXPECT_EQ(columns->max[0][0], 1.0);
    EXPECT_EQ(columns->min[0][1], 5.0);
    EXPECT_EQ(columns->max[0][1], 5.0);
}

// The labels of the time axis, in order.
std::vector<std::string> timeLabels(const std::string& svg) {
    const std::string head = "<g text-anchor=\"middle\">\n";
    const std::size_t from = svg.find(head);
    const std::size_t to = svg.find("</g>", from);
    std::vector<std::string> labels;
    if (from == std::string::npos || to == std::string::npos) {
        return labels;
    }
    for (std::size_t at = svg.find("\">", from + head.size()); at < to; at = svg.find("\">", at)) {
        const std::size_t end = svg.find("</text>", at);
        labels.push_back(svg.substr(at + 2, end - at - 2));
        at = svg.find("<text", end);
        if (at == std::string::npos) {
            break;
        }
    }
    return labels;
}

// The time axis has a label at each whole step from the first after its
// left edge, the smallest step that gives at most ten; a time before the
// day's start (seconds below zero) is labelled from the whole step after
// it, not from the one after zero.
TEST(RecordPlot, TimeAxisLabelsAtWholeStepsAtMostTen) {
    const struct {
        std::int64_t first;
        std::int64_t last;
        std::vector<std::string> labels;
    } cases[] = {
        {kTen,
         kTen + 10 * kSecond,
         {"10:00:01", "10:00:02", "10:00:03", "10:00:04", "10:00:05", "10:00:06", "10:00:07", "10:00:08",
          "10:00:09", "10:00:10"}},
        {kTen, kTen + 11 * kSecond, {"10:00:02", "10:00:04", "10:00:06", "10:00:08", "10:00:10"}},
        {kTen + 30 * kSecond,
         kTen + 630 * kSecond,
         {"10:01", "10:02", "10:03", "10:04", "10:05", "10:06", "10:07", "10:08", "10:09", "10:10"}},
        {-10 * kSecond - 500000,
         -500000,
         {"-00:00:10", "-00:00:09", "-00:00:08", "-00:00:07", "-00:00:06", "-00:00:05", "-00:00:04",
          "-00:00:03", "-00:00:02", "-00:00:01"}},
    };
    for (const auto& c : cases) {
        Drawn d;
        d.add(at(c.first, 1));
        d.add(at(c.last, 2));
        d.close();
        ASSERT_EQ(d.plot->minTime, c.first);
        EXPECT_EQ(timeLabels(plotSvg(*d.plot, *d.summary, "t")), c.labels) << c.first;
    }
}

// A step back is marked at the time stepped to, and so is a midnight
// crossing: over ten seconds from 10:00:00, the step from 10:00:10 back to
// 10:00:02 is at 200 pixels into the panel.
TEST(RecordPlot, StepsAreMarkedAtTheTimeSteppedTo) {
    Drawn back;
    for (std::int64_t k = 0; k <= 10; ++k) {
        back.add(at(kTen + k * kSecond, 1));
    }
    back.add(at(kTen + 2 * kSecond, 1));
    back.close();
    ASSERT_EQ(back.summary->line.backward.count, 1u);
    EXPECT_NE(plotSvg(*back.plot, *back.summary, "b")
                  .find("<text x=\"290.0\" y=\"27.0\" fill=\"#c0392b\" text-anchor=\"middle\">back</text>"),
              std::string::npos);

    // 23:59:55 to 00:00:05: midnight at the middle, 500 pixels in.
    Drawn night;
    for (std::int64_t k = -5; k <= 5; ++k) {
        night.add(at((86400 + k) % 86400 * kSecond + 1, 1));
    }
    night.close();
    ASSERT_EQ(night.summary->line.midnight.count, 1u);
    EXPECT_NE(
        plotSvg(*night.plot, *night.summary, "n")
            .find("<text x=\"590.0\" y=\"27.0\" fill=\"#333333\" text-anchor=\"middle\">midnight</text>"),
        std::string::npos);
}

} // namespace
