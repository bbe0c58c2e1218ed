/*
 * Loops over write and read that hide short writes and EINTR from the caller and hand errno back
 * as a value.
 */
#include "posix_io.hpp"

#include <cerrno>

#include <unistd.h>

int writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write may take only part: with 4 of 10 bytes written, the next call starts at byte 4
        // with 6 left.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

long readSome(int fd, void* destination, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, destination, size);
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (errno != EINTR) {
            return -static_cast<long>(errno);
        }
    }
}
