// Writes realistic navigation text for the benchmark on standard output, in
// one of the shapes of the shapes table (plain by default); --shapes lists
// them, their key and title separated by a tab, in the table's order.
//
//   nav_generate SAMPLES [START_HOUR] [SHAPE]
//   nav_generate --shapes

#include "nav_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--shapes") {
        for (const NavShapeName& shape : kNavShapes) {
            std::printf("%.*s\t%.*s\n", static_cast<int>(shape.key.size()), shape.key.data(),
                        static_cast<int>(shape.title.size()), shape.title.data());
        }
        return 0;
    }
    if (argc < 2) {
        std::fputs("usage: nav_generate SAMPLES [START_HOUR] [SHAPE]\n       nav_generate --shapes\n",
                   stderr);
        return 1;
    }
    const long long samples = std::atoll(argv[1]);
    const double startHour = argc > 2 ? std::atof(argv[2]) : 13.5;
    const NavShapeName* shape = kNavShapes.data();
    if (argc > 3) {
        shape = nullptr;
        for (const NavShapeName& known : kNavShapes) {
            if (known.key == argv[3]) {
                shape = &known;
            }
        }
        if (shape == nullptr) {
            std::fprintf(stderr, "nav_generate: no shape is named %s (nav_generate --shapes lists them)\n",
                         argv[3]);
            return 1;
        }
    }
    NavTextGenerator generator(startHour, shape->shape);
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
