// The parse floor: streams a file in 1 MiB blocks and converts every number
// with std::from_chars, and nothing else. No line rules, no records, no
// output: what any converter of this text must at least spend.
//
//   parse_floor FILE

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: parse_floor FILE\n", stderr);
        return 1;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<char> buffer(kBlock + 256);
    std::size_t kept = 0; // a number cut by the block's end, moved to the front
    double sum = 0.0;
    unsigned long long numbers = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data() + kept, kBlock);
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        const char* p = buffer.data();
        const char* end = buffer.data() + kept + got;
        const char* safeEnd = got == 0 ? end : end - 1;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
                ++p;
            }
            const char* start = p;
            while (p < end && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') {
                ++p;
            }
            if (p >= safeEnd && got != 0) {
                p = start;
                break;
            }
            if (start < p) {
                double value = 0.0;
                if (*start == '+') {
                    ++start;
                }
                std::from_chars(start, p, value);
                sum += value;
                ++numbers;
            }
        }
        kept = static_cast<std::size_t>(end - p);
        std::memmove(buffer.data(), p, kept);
        if (got == 0) {
            break;
        }
    }
    ::close(fd);
    std::printf("%llu numbers, sum %.17g\n", numbers, sum);
    return 0;
}
