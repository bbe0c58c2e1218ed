#include "records/record_plot.hpp"

#include "cli/messages.hpp"
#include "records/record_dump.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

namespace {

constexpr std::int64_t kSecond = kMicrosecondsPerSecond;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::size_t kSlots = kCarriedColumns.size();

PlotBin emptyBin() {
    PlotBin bin;
    bin.min.fill(kInfinity);
    bin.max.fill(-kInfinity);
    return bin;
}

PlotBin merged(const PlotBin& a, const PlotBin& b) {
    PlotBin bin = a;
    bin.records += b.records;
    for (std::size_t s = 0; s < kSlots; ++s) {
        bin.min[s] = std::min(bin.min[s], b.min[s]);
        bin.max[s] = std::max(bin.max[s], b.max[s]);
    }
    if (b.gapLength > bin.gapLength) {
        bin.gapStart = b.gapStart;
        bin.gapLength = b.gapLength;
    }
    return bin;
}

// Widens the bins, two into one, until they cover time: towards later
// times the first half of the bins takes them all, towards earlier ones
// the second half.
void cover(RecordPlot& plot, std::int64_t time) {
    constexpr std::size_t kHalf = kPlotBins / 2;
    while (time >= plot.origin + static_cast<std::int64_t>(kPlotBins) * plot.width) {
        for (std::size_t j = 0; j < kHalf; ++j) {
            plot.bins[j] = merged(plot.bins[2 * j], plot.bins[2 * j + 1]);
        }
        std::fill(plot.bins.begin() + kHalf, plot.bins.end(), emptyBin());
        plot.width *= 2;
    }
    while (time < plot.origin) {
        for (std::size_t j = kPlotBins; j-- > kHalf;) {
            plot.bins[j] = merged(plot.bins[2 * j - kPlotBins], plot.bins[2 * j - kPlotBins + 1]);
        }
        std::fill(plot.bins.begin(), plot.bins.begin() + kHalf, emptyBin());
        plot.origin -= static_cast<std::int64_t>(kPlotBins) * plot.width;
        plot.width *= 2;
    }
}

PlotBin& binOf(RecordPlot& plot, std::int64_t time) {
    return plot.bins[static_cast<std::size_t>((time - plot.origin) / plot.width)];
}

// Numbers in the drawing: coordinates to a tenth of a pixel, values to six
// significant digits.
std::string coordinate(double value) {
    char text[32];
    return {text,
            std::to_chars(text, text + sizeof text, std::round(value * 10) / 10, std::chars_format::fixed, 1)
                .ptr};
}

std::string valueText(double value, int digits = 6) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr};
}

// Appends the parts, one after another.
void append(std::string& out, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        out += part;
    }
}

// Text for an XML attribute or element, from text escaped as messages
// show it (no control characters, valid UTF-8). XML has no place for the
// two noncharacters U+FFFE and U+FFFF either: they are shown as their
// bytes, as messages show a byte they cannot carry.
std::string xmlText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (text.substr(i, 2) == "\xEF\xBF" && i + 2 < text.size() &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            out += text[i + 2] == '\xBE' ? "\\xef\\xbf\\xbe" : "\\xef\\xbf\\xbf";
            i += 2;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The drawing's layout, in pixels.
constexpr double kLeft = 90;
constexpr double kRight = 20;
constexpr double kTop = 40;
constexpr double kPanelHeight = 110;
constexpr double kPanelGap = 14;
constexpr double kBottom = 40;
constexpr double kWidth = kLeft + static_cast<double>(kPlotColumns) + kRight;
constexpr double kHeight =
    kTop + static_cast<double>(kSlots) * (kPanelHeight + kPanelGap) - kPanelGap + kBottom;

// Time ticks: the first of these steps that gives at most ten ticks, or
// else whole days.
constexpr std::int64_t kTickSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                       600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

std::int64_t tickStep(std::int64_t span) {
    for (const std::int64_t step : kTickSteps) {
        if (span / (step * kSecond) <= 10) {
            return step * kSecond;
        }
    }
    const std::int64_t day = 86400 * kSecond;
    return (span / 10 / day + 1) * day;
}

// A tick's time of day: hh:mm where the step is whole minutes, else
// hh:mm:ss.
std::string tickText(std::int64_t time, std::int64_t step) {
    const std::string text = clockText(time); // [-]hh:mm:ss.ffffff
    return text.substr(0, text.size() - (step % (60 * kSecond) == 0 ? 10 : 7));
}

// The text column that a carried slot takes its values from.
constexpr int textColumnOf(double NavSample::*column) {
    constexpr double NavSample::*kColumns[] = {&NavSample::column2, &NavSample::column3, &NavSample::column4,
                                               &NavSample::column5, &NavSample::column6, &NavSample::column7};
    for (int i = 0; i < 6; ++i) {
        if (kColumns[i] == column) {
            return i + 2;
        }
    }
    return 0;
}

// Round values for a value axis from low to high (low < high, both
// finite): a step of 1, 2 or 5 times a power of ten, the smallest that
// gives at most six values. Worked in halves, so that a range wider than
// the doubles' does not overflow; a range too narrow for a step gets its
// two ends.
std::vector<double> valueTicks(double low, double high) {
    const double fifth = (high / 2 - low / 2) / 2.5;
    const double base = std::pow(10.0, std::floor(std::log10(fifth)));
    double step = base * 10;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (base * factor >= fifth) {
            step = base * factor;
            break;
        }
    }
    if (!(step > 0) || !std::isfinite(step)) {
        return {low, high};
    }
    std::vector<double> ticks;
    for (double tick = std::ceil(low / step) * step; tick <= high && ticks.size() < 8; tick += step) {
        ticks.push_back(tick == 0 ? 0.0 : tick); // no negative zero
    }
    return ticks;
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

RecordPlot::RecordPlot() : bins(kPlotBins, emptyBin()) {}

void addToPlot(RecordPlot& plot, const SettledRecord& settled) {
    const std::int64_t time = settled.time;
    if (plot.records == 0) {
        plot.origin = time;
        plot.minTime = time;
        plot.maxTime = time;
    }
    cover(plot, time);
    if (!settled.first && time > settled.previousTime) {
        PlotBin& from = binOf(plot, settled.previousTime);
        if (time - settled.previousTime > from.gapLength) {
            from.gapStart = settled.previousTime;
            from.gapLength = time - settled.previousTime;
        }
    }
    PlotBin& bin = binOf(plot, time);
    ++bin.records;
    for (std::size_t s = 0; s < kSlots; ++s) {
        const double value = settled.record.slots[kCarriedColumns[s].slot - 1];
        if (std::isfinite(value)) {
            bin.min[s] = std::min(bin.min[s], value);
            bin.max[s] = std::max(bin.max[s], value);
        }
    }
    ++plot.records;
    plot.minTime = std::min(plot.minTime, time);
    plot.maxTime = std::max(plot.maxTime, time);
}

PlotColumns plotColumns(const RecordPlot& plot, const RecordSummary& summary) {
    PlotColumns columns;
    for (std::size_t s = 0; s < kSlots; ++s) {
        columns.min[s].fill(kInfinity);
        columns.max[s].fill(-kInfinity);
    }
    columns.span = std::max(plot.maxTime - plot.minTime, kSecond);
    columns.start = plot.minTime - (columns.span - (plot.maxTime - plot.minTime)) / 2;
    const auto column = [&columns](double time) {
        const double x = (time - static_cast<double>(columns.start)) / static_cast<double>(columns.span) *
                         static_cast<double>(kPlotColumns);
        return static_cast<std::size_t>(std::clamp(x, 0.0, static_cast<double>(kPlotColumns - 1)));
    };
    const std::int64_t median = medianInterval(summary.line);
    const std::int64_t threshold = gapThreshold(summary.line);
    for (std::size_t i = 0; i < plot.bins.size(); ++i) {
        const PlotBin& bin = plot.bins[i];
        const double binStart =
            static_cast<double>(plot.origin) + static_cast<double>(i) * static_cast<double>(plot.width);
        if (bin.records != 0) {
            const std::size_t at = column(binStart + static_cast<double>(plot.width) / 2);
            for (std::size_t s = 0; s < kSlots; ++s) {
                columns.min[s][at] = std::min(columns.min[s][at], bin.min[s]);
                columns.max[s][at] = std::max(columns.max[s][at], bin.max[s]);
            }
        }
        if (median != 0 && bin.gapLength > threshold) {
            const std::size_t first = column(static_cast<double>(bin.gapStart));
            const std::size_t last = column(static_cast<double>(bin.gapStart + bin.gapLength));
            std::fill(columns.gap.begin() + static_cast<std::ptrdiff_t>(first),
                      columns.gap.begin() + static_cast<std::ptrdiff_t>(std::max(last, first + 1)), true);
        }
    }
    return columns;
}

std::string plotSvg(const RecordPlot& plot, const RecordSummary& summary, std::string_view name,
                    const SlotNames& names) {
    const auto columns = std::make_unique<PlotColumns>(plotColumns(plot, summary));
    const std::int64_t median = medianInterval(summary.line);
    const std::string width = std::to_string(static_cast<int>(kWidth));
    const std::string height = std::to_string(static_cast<int>(kHeight));
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                      "\" viewBox=\"0 0 " + width + ' ' + height +
                      "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

    std::string title =
        escaped(name) + ": " + std::to_string(plot.records) + (plot.records == 1 ? " record" : " records");
    if (plot.records != 0) {
        title += ", " + clockText(plot.minTime) + " to " + clockText(plot.maxTime);
    }
    if (median != 0) {
        title += "; shaded: gaps longer than " +
                 valueText(static_cast<double>(gapThreshold(summary.line)) / 1e6) + " s";
    }
    svg += "<text x=\"" + coordinate(kLeft) + "\" y=\"15\" font-size=\"13\">" + xmlText(title) + "</text>\n";

    const double plotBottom = kHeight - kBottom;
    const auto x = [&columns](std::int64_t time) {
        return kLeft + static_cast<double>(time - columns->start) / static_cast<double>(columns->span) *
                           static_cast<double>(kPlotColumns);
    };

    // The gaps, across every panel.
    svg += "<g fill=\"#e4e4e4\">\n";
    for (std::size_t c = 0; c < kPlotColumns;) {
        if (!columns->gap[c]) {
            ++c;
            continue;
        }
        const std::size_t first = c;
        while (c < kPlotColumns && columns->gap[c]) {
            ++c;
        }
        svg += "<rect x=\"" + coordinate(kLeft + static_cast<double>(first)) + "\" y=\"" + coordinate(kTop) +
               "\" width=\"" + coordinate(static_cast<double>(c - first)) + "\" height=\"" +
               coordinate(plotBottom - kTop) + "\"/>\n";
    }
    svg += "</g>\n";

    // The time axis: grid lines and labels at whole steps.
    if (plot.records != 0) {
        const std::int64_t step = tickStep(columns->span);
        svg += "<g stroke=\"#d0d0d0\">\n";
        std::string labels;
        for (std::int64_t tick = (floorDivide(columns->start, step) + 1) * step;
             tick <= columns->start + columns->span; tick += step) {
            const std::string at = coordinate(x(tick));
            append(svg, {"<line x1=\"", at, "\" y1=\"", coordinate(kTop), "\" x2=\"", at, "\" y2=\"",
                         coordinate(plotBottom), "\"/>\n"});
            append(labels, {"<text x=\"", at, "\" y=\"", coordinate(plotBottom + 16), "\">",
                            tickText(tick, step), "</text>\n"});
        }
        svg += "</g>\n<g text-anchor=\"middle\">\n" + labels + "</g>\n";
        svg += "<text x=\"" + coordinate(kLeft + static_cast<double>(kPlotColumns) / 2) + "\" y=\"" +
               coordinate(plotBottom + 32) + "\" text-anchor=\"middle\">time of day (hours:minutes" +
               (step % (60 * kSecond) == 0 ? "" : ":seconds") + ")</text>\n";
    }

    // The steps backwards (dashed, red) and the midnight crossings (solid,
    // dark) that the summary lists, across every panel at the time stepped
    // to, each named above the first panel.
    const auto mark = [&](const Findings<TimeStep>& steps, std::string_view colour, std::string_view dash,
                          const auto& wordOf) {
        for (std::size_t i = 0; i < steps.listedCount; ++i) {
            const std::string_view word = wordOf(steps.listed[i]);
            if (word.empty()) {
                continue;
            }
            const std::string at = coordinate(x(steps.listed[i].to));
            append(svg, {"<line x1=\"",
                         at,
                         "\" y1=\"",
                         coordinate(kTop - 10),
                         "\" x2=\"",
                         at,
                         "\" y2=\"",
                         coordinate(plotBottom),
                         "\" stroke=\"",
                         colour,
                         "\"",
                         dash,
                         "/>\n<text x=\"",
                         at,
                         "\" y=\"",
                         coordinate(kTop - 13),
                         "\" fill=\"",
                         colour,
                         "\" text-anchor=\"middle\">",
                         word,
                         "</text>\n"});
        }
    };
    if (plot.records != 0) {
        const auto word = [](std::string_view shown) { return [shown](const TimeStep&) { return shown; }; };
        // Files read as one recording: each join (dotted, blue), and each
        // change of the records' day (solid, dark), in one mark where a
        // file begins the next day.
        const auto atStep = [](const Findings<TimeStep>& steps, const TimeStep& step) {
            return std::any_of(steps.listed.begin(),
                               steps.listed.begin() + static_cast<std::ptrdiff_t>(steps.listedCount),
                               [&step](const TimeStep& other) { return other.index == step.index; });
        };
        mark(summary.line.backward, "#c0392b", " stroke-dasharray=\"4 3\"", word("back"));
        mark(summary.line.midnight, "#333333", "", word("midnight"));
        mark(summary.joins, "#2471a3", " stroke-dasharray=\"2 2\"", [&](const TimeStep& step) {
            return std::string_view(atStep(summary.dayChanges, step) ? "join, next day" : "join");
        });
        mark(summary.dayChanges, "#333333", "", [&](const TimeStep& step) {
            return std::string_view(atStep(summary.joins, step) ? "" : "next day");
        });
    }

    // One panel per carried slot: its frame, named above it by the slot and
    // the text column it carries, a few round values at its left with their
    // grid lines, and its trace, a vertical stroke from the largest to the
    // smallest value of each column.
    for (std::size_t s = 0; s < kSlots; ++s) {
        const double top = kTop + static_cast<double>(s) * (kPanelHeight + kPanelGap);
        double low = kInfinity;
        double high = -kInfinity;
        for (std::size_t c = 0; c < kPlotColumns; ++c) {
            low = std::min(low, columns->min[s][c]);
            high = std::max(high, columns->max[s][c]);
        }
        // "slot1 (text column 2)", or with a name "lat (slot1, text column 2)".
        std::string panelName = names[s].empty() ? std::string() : names[s] + " (";
        panelName += "slot" + std::to_string(kCarriedColumns[s].slot);
        panelName += names[s].empty() ? " (" : ", ";
        panelName += "text column " + std::to_string(textColumnOf(kCarriedColumns[s].column)) + ")";
        svg += "<rect x=\"" + coordinate(kLeft) + "\" y=\"" + coordinate(top) + "\" width=\"" +
               coordinate(static_cast<double>(kPlotColumns)) + "\" height=\"" + coordinate(kPanelHeight) +
               "\" fill=\"none\" stroke=\"#808080\"/>\n";
        svg += "<text x=\"" + coordinate(kLeft) + "\" y=\"" + coordinate(top - 3) + "\">" + panelName +
               "</text>\n";
        if (low > high) {
            svg += "<text x=\"" + coordinate(kLeft + 6) + "\" y=\"" + coordinate(top + kPanelHeight / 2 + 4) +
                   "\">no finite value</text>\n";
            continue;
        }
        // A constant is drawn in the middle, its value beside it; else the
        // range fills the panel. In halves, so that a range wider than the
        // doubles' does not overflow; a range of a few subnormals, whose
        // halves meet, is drawn as a constant.
        const double halfRange = high / 2 - low / 2;
        const bool flat = !(halfRange > 0);
        const auto y = [&](double value) {
            return flat ? top + kPanelHeight / 2
                        : top + 4 + (high / 2 - value / 2) / halfRange * (kPanelHeight - 8);
        };
        const std::vector<double> ticks = flat ? std::vector<double>{low} : valueTicks(low, high);
        int digits = 6; // as many as tell the values apart
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            while (digits < 17 && valueText(ticks[i - 1], digits) == valueText(ticks[i], digits)) {
                ++digits;
            }
        }
        svg += "<g stroke=\"#ececec\">\n";
        std::string labels;
        for (const double tick : ticks) {
            const std::string at = coordinate(y(tick));
            append(svg, {"<line x1=\"", coordinate(kLeft), "\" y1=\"", at, "\" x2=\"",
                         coordinate(kLeft + static_cast<double>(kPlotColumns)), "\" y2=\"", at, "\"/>\n"});
            append(labels, {"<text x=\"", coordinate(kLeft - 6), "\" y=\"", coordinate(y(tick) + 4), "\">",
                            valueText(tick, digits), "</text>\n"});
        }
        svg += "</g>\n<g text-anchor=\"end\">\n" + labels + "</g>\n";
        svg += "<path fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1\" d=\"";
        // Columns with values are joined across those without, but not
        // across a gap.
        bool drawing = false;
        for (std::size_t c = 0; c < kPlotColumns; ++c) {
            if (columns->gap[c] && columns->min[s][c] > columns->max[s][c]) {
                drawing = false;
            }
            if (columns->min[s][c] > columns->max[s][c]) {
                continue;
            }
            svg += drawing ? 'L' : 'M';
            svg += coordinate(kLeft + static_cast<double>(c) + 0.5) + ',' +
                   coordinate(y(columns->max[s][c])) + 'V' +
                   coordinate(y(columns->min[s][c]) + (columns->min[s][c] == columns->max[s][c] ? 0.1 : 0));
            drawing = true;
        }
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}
