#pragma once

// Realistic navigation text for the benchmarks: samples at 50 Hz from a
// given hour, with the number forms a navigation unit writes (time with 9
// decimals, positions with 8 or 9, an altitude, three angles with 4 to 6 and
// signs), from a fixed seed so that every run gets the same bytes.

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

class NavTextGenerator {
public:
    explicit NavTextGenerator(double startHour, bool crLf = false)
        : startHour_(startHour), lineEnd_(crLf ? "\r\n" : "\n") {}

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
            std::snprintf(line, sizeof line, "%.9f %.*f %.*f %.2f %+.*f %.*f %.*f%s", time, lengthDecimals,
                          latitude_, lengthDecimals, longitude_, altitude_, angleDecimals, roll,
                          angleDecimals, pitch, angleDecimals - 1, heading_, lineEnd_);
        text.append(line, static_cast<std::size_t>(length));
        ++index_;
    }

private:
    double startHour_;
    const char* lineEnd_;
    long long index_ = 0;
    std::mt19937_64 random_{20261215};
    std::uniform_real_distribution<double> unit_{-1.0, 1.0};
    double latitude_ = 52.123456789;
    double longitude_ = 13.987654321;
    double altitude_ = 1234.56;
    double heading_ = 271.234;
};
