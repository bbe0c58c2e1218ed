// The yardstick: the converter a user would otherwise write with stdio.
// fscanf of seven doubles per sample, the same record arithmetic as trelvo,
// fwrite of each record; a zero time is dropped and the span printed as
// trelvo does. On clean input it writes the same bytes.
//
//   stdio_convert IN OUT DAY

#include "core/attitude_record.hpp"
#include "core/nav_sample.hpp"
#include "core/time_span.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: stdio_convert IN OUT DAY\n", stderr);
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "r");
    std::FILE* out = std::fopen(argv[2], "wb");
    if (in == nullptr || out == nullptr) {
        std::perror("stdio_convert");
        return 1;
    }
    const auto day = static_cast<std::int32_t>(std::atol(argv[3]));
    NavSample s;
    TimeSpan span;
    unsigned char record[kAttitudeRecordSize];
    while (std::fscanf(in, "%lf %lf %lf %lf %lf %lf %lf", &s.time, &s.column2, &s.column3, &s.column4,
                       &s.column5, &s.column6, &s.column7) == 7) {
        if (s.time == 0.0) {
            continue;
        }
        include(span, s.time);
        writeAttitudeRecord(record, day, s);
        if (std::fwrite(record, sizeof record, 1, out) != 1) {
            std::perror("stdio_convert");
            return 1;
        }
    }
    std::fclose(in);
    if (std::fclose(out) != 0) {
        std::perror("stdio_convert");
        return 1;
    }
    std::fputs(spanLine(span).c_str(), stdout);
    return 0;
}
