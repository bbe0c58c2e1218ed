#pragma once

// Whole writes and interrupted-safe reads on file descriptors, for the
// programs' files and standard streams.

#include <cstddef>

// Writes all size bytes to fd. Returns 0, or the system error number.
int writeAll(int fd, const void* data, std::size_t size);

// Reads up to size bytes from fd, again where a signal interrupted it.
// Returns the count, 0 at the end, or the negated system error number.
long readSome(int fd, void* destination, std::size_t size);
