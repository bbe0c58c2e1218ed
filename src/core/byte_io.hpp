#pragma once

// The seams between the conversion and its files: where bytes come from,
// where they go, and the one output buffer that both programs write through.
// Both seams report alike: 0, or the error number of what failed.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

struct ByteSource {
    // Reads up to size bytes into destination and sets got to their count,
    // 0 at the end of the input.
    int (*read)(void* context, char* destination, std::size_t size, std::size_t& got);
    void* context;
};

struct ByteSink {
    // Takes all size bytes, or fails.
    int (*write)(void* context, const unsigned char* data, std::size_t size);
    void* context;
};

// Bytes are put straight into the buffer (room, then commit) and leave it
// in large writes (flush). After a failed write nothing more is written: the
// buffer keeps taking bytes and drops them, and error() says why.
class OutputBuffer {
public:
    // The buffer starts unset: only bytes written at room() and committed
    // are ever handed to the sink.
    OutputBuffer(ByteSink sink, std::size_t capacity)
        : sink_(sink), capacity_(capacity),
          buffer_(std::make_unique_for_overwrite<unsigned char[]>(capacity)) {}

    std::size_t capacity() const { return capacity_; }

    // Where at least need bytes may be written, need being at most the
    // capacity; what is held is flushed first when the room is short.
    unsigned char* room(std::size_t need) {
        assert(need <= capacity_);
        if (capacity_ - used_ < need) {
            (void)flush();
        }
        return buffer_.get() + used_;
    }

    // All the room there is now, flushing nothing.
    std::size_t freeRoom() const { return capacity_ - used_; }

    // The count bytes written at room() are now held.
    void commit(std::size_t count) {
        assert(count <= capacity_ - used_);
        used_ += count;
    }

    // Hands what is held to the sink. Returns 0 or the error number, which
    // stays.
    int flush() {
        if (error_ == 0 && used_ != 0) {
            error_ = sink_.write(sink_.context, buffer_.get(), used_);
        }
        used_ = 0;
        return error_;
    }

    int error() const { return error_; }

private:
    ByteSink sink_;
    std::size_t capacity_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    int error_ = 0;
};
