// Writes realistic navigation text for the benchmark on standard output.
//
//   nav_generate SAMPLES [START_HOUR] [crlf]

#include "nav_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: nav_generate SAMPLES [START_HOUR] [crlf]\n", stderr);
        return 1;
    }
    const long long samples = std::atoll(argv[1]);
    const double startHour = argc > 2 ? std::atof(argv[2]) : 13.5;
    const bool crLf = argc > 3 && std::strcmp(argv[3], "crlf") == 0;
    NavTextGenerator generator(startHour, crLf);
    std::string text;
    for (long long i = 0; i < samples; ++i) {
        generator.appendLine(text);
        if (text.size() >= (1u << 20) || i + 1 == samples) {
            if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
                std::perror("nav_generate");
                return 1;
            }
            text.clear();
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
