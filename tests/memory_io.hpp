#pragma once

// In-memory stand-ins for the files: a source that hands out its text in
// reads of a chosen size, and a sink that keeps what it is given.

#include "core/byte_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

struct MemorySource {
    std::string_view text;
    std::size_t chunk = 1 << 20; // bytes per read at most
    bool failAtEnd = false;      // report EIO instead of the end
    std::size_t position = 0;

    ByteSource source() { return {&MemorySource::read, this}; }

    static int read(void* context, char* destination, std::size_t size, std::size_t& got) {
        auto& self = *static_cast<MemorySource*>(context);
        got = std::min({size, self.chunk, self.text.size() - self.position});
        if (got == 0 && self.failAtEnd) {
            return EIO;
        }
        std::memcpy(destination, self.text.data() + self.position, got);
        self.position += got;
        return 0;
    }
};

struct MemorySink {
    std::vector<unsigned char> bytes;
    std::size_t room = static_cast<std::size_t>(-1); // bytes it takes before ENOSPC

    ByteSink sink() { return {&MemorySink::write, this}; }

    static int write(void* context, const unsigned char* data, std::size_t size) {
        auto& self = *static_cast<MemorySink*>(context);
        const std::size_t taken = std::min(size, self.room);
        self.bytes.insert(self.bytes.end(), data, data + taken);
        self.room -= taken;
        return taken == size ? 0 : ENOSPC;
    }
};
