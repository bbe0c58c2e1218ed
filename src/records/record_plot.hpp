#pragma once

// trelvo-dump --plot: a file's carried slots over time as one self-contained
// SVG drawing, a panel per slot on a shared axis of hours of the day, the
// gaps shaded. Drawn from the smallest and largest value in each pixel
// column, so the drawing's size does not grow with the file, and neither
// does the memory: the records are taken one at a time into a fixed number
// of time bins, which widen (two into one) whenever a record falls outside
// the time they cover. Pure: the program reads the records and writes the
// drawing.

#include "core/attitude_record.hpp"
#include "records/record_summary.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plot area's width in pixel columns, and the time bins: at least twice
// as many bins as columns are always in use once the records span more
// than a few milliseconds, so each column takes whole bins.
inline constexpr std::size_t kPlotColumns = 1000;
inline constexpr std::size_t kPlotBins = 4096;

// The records of one stretch of time: the range of each carried slot's
// finite values (min above max where there is none) and the longest step
// forward that starts in it.
struct PlotBin {
    std::uint64_t records = 0;
    std::array<double, kCarriedColumns.size()> min{};
    std::array<double, kCarriedColumns.size()> max{};
    std::int64_t gapStart = 0;
    std::int64_t gapLength = 0;
};

struct RecordPlot {
    RecordPlot();
    std::vector<PlotBin> bins; // kPlotBins of width microseconds from origin
    std::int64_t origin = 0;
    std::int64_t width = 1;
    std::uint64_t records = 0;
    std::int64_t minTime = 0;
    std::int64_t maxTime = 0;
};

// Takes a record, its time settled as the summary takes it.
void addToPlot(RecordPlot& plot, const SettledRecord& settled);

// What the drawing shows, column by column: the time from minTime to
// maxTime over kPlotColumns columns, each carried slot's range in each
// column (min above max where the column has none), and the columns that a
// gap (a step longer than 1.5 times the summary's median interval) crosses,
// each gap at least one column wide.
struct PlotColumns {
    std::int64_t start = 0; // the time at the left edge of the first column
    std::int64_t span = 0;  // the time of all columns, at least 1 s
    std::array<std::array<double, kPlotColumns>, kCarriedColumns.size()> min{};
    std::array<std::array<double, kPlotColumns>, kCarriedColumns.size()> max{};
    std::array<bool, kPlotColumns> gap{};
};

PlotColumns plotColumns(const RecordPlot& plot, const RecordSummary& summary);

// The whole SVG document, titled with the file's name as messages show it,
// each panel named by the slot's name where the user gave one.
std::string plotSvg(const RecordPlot& plot, const RecordSummary& summary, std::string_view name,
                    const SlotNames& names = {});
