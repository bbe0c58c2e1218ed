// Holds the one number path to from_chars on many numbers (10^8 unless a
// count is given), the cases of decimal_cases.hpp in turn; the extended
// checks run it. Any difference is a failure, with the number printed.
//
//     number_path_check [COUNT] [SEED]

#include "decimal_cases.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000'000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261215;
    DecimalCaseMaker maker(seed);
    std::uint64_t decided = 0;
    std::uint64_t failures = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        bool byPath = false;
        const std::string failure = checkDecimalCase(maker.next(), byPath);
        if (!failure.empty()) {
            std::fprintf(stderr, "number path: %s\n", failure.c_str());
            if (++failures == 20) {
                break;
            }
        }
        decided += byPath ? 1 : 0;
    }
    std::printf("number path: %llu numbers against from_chars, %llu decided by the path, the rest left to "
                "the streaming number; %llu differences\n",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(decided),
                static_cast<unsigned long long>(failures));
    return failures == 0 ? 0 : 1;
}
