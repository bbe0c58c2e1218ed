#pragma once

// Realistic navigation text for the benchmarks: samples at 50 Hz from a
// given hour, with the number forms a navigation unit writes (time with 9
// decimals, positions with 8 or 9, an altitude, three angles with 4 to 6 and
// signs), from a fixed seed so that every run gets the same bytes.
//
// The same samples can be written in each shape of the benchmark's shapes
// table; the table, the pinned output and the cost guard take the shapes
// from kNavShapes, so a new shape is one entry there.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

// How a line's seven numbers are written.
enum class NavShape {
    Plain,    // as the unit writes them, one space between, LF
    CrLf,     // the same with CR LF line ends
    Tabs,     // a tab between each two
    Aligned,  // each right-aligned in a column of 15
    Digits17, // each value with 17 significant digits
    Exponent, // each value in exponent form, 16 decimals
    Shortest, // each value in the shortest decimal that reads back to it
    Eighth,   // the plain line with its second number again after the seventh: a rest of line
};

struct NavShapeName {
    NavShape shape;
    std::string_view key;   // as nav_generate takes it
    std::string_view title; // as the shapes table names it
};

// The shapes in the order of the shapes table, the plain one first.
inline constexpr std::array kNavShapes{
    NavShapeName{NavShape::Plain, "plain", "plain"},
    NavShapeName{NavShape::CrLf, "crlf", "CR LF line ends"},
    NavShapeName{NavShape::Tabs, "tabs", "tabs"},
    NavShapeName{NavShape::Aligned, "aligned", "aligned columns"},
    NavShapeName{NavShape::Digits17, "digits17", "17 significant digits"},
    NavShapeName{NavShape::Exponent, "exponent", "exponent form"},
    NavShapeName{NavShape::Shortest, "shortest", "shortest round trip"},
    NavShapeName{NavShape::Eighth, "eighth", "eighth column"},
};

// A mix: the same samples, each line written in one of a few shapes, so
// that lines of different forms follow one another as in a recording that
// changes its writer. A cycle takes each shape for its weight in lines, in
// order, again and again; a draw takes each line's shape at random (from a
// seed of its own, so the samples stay those of every shape), each shape
// as often as its weight says. A mix costs what its lines' shapes cost,
// weighted, when no line of one form slows the lines of another.
struct NavMixPart {
    NavShape shape;
    unsigned weight;
};

struct NavMix {
    std::string_view key;
    std::string_view title;
    bool drawn;                      // else a cycle
    std::array<NavMixPart, 8> parts; // the parts of weight 0 are none
    // For the cost guard, which holds mixes of its own: mixes that no
    // measurement tuned the kernels on, so that a limit sees a cost come
    // back on any mix and not only where it was once removed.
    bool guard;
};

// The mixes, the measured ones first and then the cost guard's.
inline constexpr std::array kNavMixes{
    NavMix{"mix5",
           "plain, 17 digits, exponent, tabs, CR LF drawn",
           true,
           {{{NavShape::Plain, 1},
             {NavShape::Digits17, 1},
             {NavShape::Exponent, 1},
             {NavShape::Tabs, 1},
             {NavShape::CrLf, 1}}},
           false},
    NavMix{"alternate",
           "plain and exponent alternating",
           false,
           {{{NavShape::Plain, 1}, {NavShape::Exponent, 1}}},
           false},
    NavMix{"eighth10",
           "an eighth column on a tenth of the lines, drawn",
           true,
           {{{NavShape::Plain, 9}, {NavShape::Eighth, 1}}},
           false},
    NavMix{"pairs",
           "two exponent lines in every sixteen",
           false,
           {{{NavShape::Plain, 14}, {NavShape::Exponent, 2}}},
           false},
    NavMix{"mixall",
           "every shape drawn",
           true,
           {{{NavShape::Plain, 1},
             {NavShape::CrLf, 1},
             {NavShape::Tabs, 1},
             {NavShape::Aligned, 1},
             {NavShape::Digits17, 1},
             {NavShape::Exponent, 1},
             {NavShape::Shortest, 1},
             {NavShape::Eighth, 1}}},
           true},
    NavMix{"eighth25",
           "an eighth column on a quarter of the lines, drawn",
           true,
           {{{NavShape::Plain, 3}, {NavShape::Eighth, 1}}},
           true},
    NavMix{"runs",
           "runs of 40 plain and 40 aligned lines",
           false,
           {{{NavShape::Plain, 40}, {NavShape::Aligned, 40}}},
           true},
    NavMix{"third",
           "17 digits on every third line, a rest on every fifth",
           false,
           {{{NavShape::Plain, 2},
             {NavShape::Digits17, 1},
             {NavShape::Plain, 1},
             {NavShape::Eighth, 1},
             {NavShape::Plain, 1},
             {NavShape::Digits17, 1},
             {NavShape::Shortest, 2}}},
           true},
};

class NavTextGenerator {
public:
    explicit NavTextGenerator(double startHour, NavShape shape = NavShape::Plain)
        : startHour_(startHour), shape_(shape) {}

    // The shape of the lines from the next on.
    void setShape(NavShape shape) { shape_ = shape; }

    // Appends the next sample's line to text.
    void appendLine(std::string& text) {
        const double time = startHour_ + static_cast<double>(index_) / (50.0 * 3600.0);
        heading_ += 0.01 * unit_(random_);
        if (heading_ >= 360.0) {
            heading_ -= 360.0;
        }
        if (heading_ < 0.0) {
            heading_ += 360.0;
        }
        latitude_ += 1e-7 * std::cos(heading_ * 0.017453292519943295);
        longitude_ += 1.6e-7 * std::sin(heading_ * 0.017453292519943295);
        altitude_ += 0.02 * unit_(random_);
        const double roll = 2.5 * unit_(random_);
        const double pitch = 1.2 * unit_(random_) + 0.4;
        const int lengthDecimals = 8 + static_cast<int>(index_ % 2);
        const int angleDecimals = 4 + static_cast<int>(index_ % 3);
        char line[256];
        const int length =
            std::snprintf(line, sizeof line, "%.9f %.*f %.*f %.2f %+.*f %.*f %.*f", time, lengthDecimals,
                          latitude_, lengthDecimals, longitude_, altitude_, angleDecimals, roll,
                          angleDecimals, pitch, angleDecimals - 1, heading_);
        ++index_;
        const std::string_view plain(line, static_cast<std::size_t>(length));
        switch (shape_) {
        case NavShape::Plain:
            text.append(plain).push_back('\n');
            return;
        case NavShape::CrLf:
            text.append(plain).append("\r\n");
            return;
        case NavShape::Eighth: {
            const std::size_t second = plain.find(' ') + 1;
            text.append(plain).push_back(' ');
            text.append(plain.substr(second, plain.find(' ', second) - second)).push_back('\n');
            return;
        }
        default:
            break;
        }
        // The other shapes write each of the plain line's numbers again.
        std::string_view rest = plain;
        for (int column = 0; column < 7; ++column) {
            const std::size_t blank = rest.find(' ');
            appendNumber(text, rest.substr(0, blank), column);
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        text.push_back('\n');
    }

private:
    void appendNumber(std::string& text, std::string_view number, int column) const {
        if (shape_ == NavShape::Tabs) {
            text.append(column > 0 ? "\t" : "").append(number);
            return;
        }
        if (shape_ == NavShape::Aligned) {
            text.append(number.size() < 15 ? 15 - number.size() : 0, ' ').append(number);
            return;
        }
        if (column > 0) {
            text.push_back(' ');
        }
        // from_chars takes no plus sign.
        const std::string_view digits = number.front() == '+' ? number.substr(1) : number;
        double value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        char out[64];
        int length = 0;
        if (shape_ == NavShape::Digits17) {
            length = std::snprintf(out, sizeof out, "%.17g", value);
        } else if (shape_ == NavShape::Exponent) {
            length = std::snprintf(out, sizeof out, "%.16e", value);
        } else {
            // Shortest, as Python's repr writes it: in exponent form below
            // 1e-4 and from 1e16 on, else positional, ".0" after a whole number.
            const double magnitude = std::fabs(value);
            const bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
            const std::to_chars_result end =
                std::to_chars(out, out + sizeof out - 2, value,
                              exponent ? std::chars_format::scientific : std::chars_format::fixed);
            length = static_cast<int>(end.ptr - out);
            if (!exponent && std::string_view(out, end.ptr).find('.') == std::string_view::npos) {
                out[length++] = '.';
                out[length++] = '0';
            }
        }
        text.append(out, static_cast<std::size_t>(length));
    }

    double startHour_;
    NavShape shape_;
    long long index_ = 0;
    std::mt19937_64 random_{20261215};
    std::uniform_real_distribution<double> unit_{-1.0, 1.0};
    double latitude_ = 52.123456789;
    double longitude_ = 13.987654321;
    double altitude_ = 1234.56;
    double heading_ = 271.234;
};

// The shape of each line of a mix, in turn.
class NavMixShapes {
public:
    explicit NavMixShapes(const NavMix& mix) : mix_(mix) {
        for (const NavMixPart& part : mix.parts) {
            total_ += part.weight;
        }
    }

    NavShape next() {
        unsigned at = mix_.drawn ? static_cast<unsigned>(draw_() % total_) : line_++ % total_;
        for (const NavMixPart& part : mix_.parts) {
            if (at < part.weight) {
                return part.shape;
            }
            at -= part.weight;
        }
        return NavShape::Plain;
    }

private:
    const NavMix& mix_;
    unsigned total_ = 0;
    unsigned line_ = 0;
    std::mt19937_64 draw_{20261217};
};
