// Writes realistic navigation text for the benchmark on standard output, in
// one of the shapes of the shapes table (plain by default) or in a mix of
// them; --shapes lists the shapes, their key and title separated by a tab,
// in the table's order; --mixes the mixes, their key, title, whether the
// cost guard holds them ("guard") or measurements do ("measured"), and
// their shapes with their weights ("plain:9,eighth:1").
//
//   nav_generate SAMPLES [START_HOUR] [SHAPE or MIX]
//   nav_generate --shapes
//   nav_generate --mixes

#include "nav_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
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
    if (argc == 2 && std::string_view(argv[1]) == "--mixes") {
        for (const NavMix& mix : kNavMixes) {
            std::printf("%.*s\t%.*s\t%s\t", static_cast<int>(mix.key.size()), mix.key.data(),
                        static_cast<int>(mix.title.size()), mix.title.data(),
                        mix.guard ? "guard" : "measured");
            const char* comma = "";
            for (const NavShapeName& known : kNavShapes) {
                unsigned weight = 0;
                for (const NavMixPart& part : mix.parts) {
                    weight += part.shape == known.shape ? part.weight : 0;
                }
                if (weight != 0) {
                    std::printf("%s%.*s:%u", comma, static_cast<int>(known.key.size()), known.key.data(),
                                weight);
                    comma = ",";
                }
            }
            std::printf("\n");
        }
        return 0;
    }
    if (argc < 2) {
        std::fputs("usage: nav_generate SAMPLES [START_HOUR] [SHAPE or MIX]\n       nav_generate --shapes\n"
                   "       nav_generate --mixes\n",
                   stderr);
        return 1;
    }
    const long long samples = std::atoll(argv[1]);
    const double startHour = argc > 2 ? std::atof(argv[2]) : 13.5;
    const NavShapeName* shape = kNavShapes.data();
    const NavMix* mix = nullptr;
    if (argc > 3) {
        shape = nullptr;
        for (const NavShapeName& known : kNavShapes) {
            if (known.key == argv[3]) {
                shape = &known;
            }
        }
        for (const NavMix& known : kNavMixes) {
            if (known.key == argv[3]) {
                mix = &known;
            }
        }
        if (shape == nullptr && mix == nullptr) {
            std::fprintf(stderr,
                         "nav_generate: no shape or mix is named %s (nav_generate --shapes and --mixes list "
                         "them)\n",
                         argv[3]);
            return 1;
        }
    }
    NavTextGenerator generator(startHour, shape != nullptr ? shape->shape : NavShape::Plain);
    std::optional<NavMixShapes> mixShapes;
    if (mix != nullptr) {
        mixShapes.emplace(*mix);
    }
    std::string text;
    for (long long i = 0; i < samples; ++i) {
        if (mixShapes) {
            generator.setShape(mixShapes->next());
        }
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
