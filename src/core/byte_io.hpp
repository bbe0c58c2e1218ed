#pragma once

// The seams between the conversion and its files: where bytes come from,
// where they go, and the one output buffer that every program writes through.
// Both seams report alike: 0, or the error number of what failed.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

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
//
// The buffer is filled to a quarter of a mebibyte at most until as much as
// its capacity has been written, and only then to its capacity: a short
// output touches no more pages than that (each first touch of a page costs
// the system a fault, a large part of a short run), and a long one gets the
// large writes, which cost the file system less.
class OutputBuffer {
public:
    // The buffer starts unset: only bytes written at room() and committed
    // are ever handed to the sink.
    OutputBuffer(ByteSink sink, std::size_t capacity)
        : sink_(sink), capacity_(capacity), limit_(std::min(capacity, kFirstLimit)),
          buffer_(std::make_unique_for_overwrite<unsigned char[]>(capacity)) {}

    std::size_t capacity() const { return capacity_; }

    // Where at least need bytes may be written, need being at most the
    // capacity; what is held is flushed first when the room is short.
    unsigned char* room(std::size_t need) {
        assert(need <= capacity_);
        if (limit_ - used_ < need) {
            (void)flush();
            limit_ = std::max(limit_, need);
        }
        return buffer_.get() + used_;
    }

    // All the room there is now, flushing nothing.
    std::size_t freeRoom() const { return limit_ - used_; }

    // The count bytes written at room() are now held.
    void commit(std::size_t count) {
        assert(count <= limit_ - used_);
        used_ += count;
    }

    // Hands what is held to the sink. Returns 0 or the error number, which
    // stays.
    int flush() {
        if (error_ == 0 && used_ != 0) {
            error_ = sink_.write(sink_.context, buffer_.get(), used_);
        }
        flushed_ += used_;
        if (flushed_ >= capacity_) {
            limit_ = capacity_;
        }
        used_ = 0;
        return error_;
    }

    int error() const { return error_; }

    // Items of one size whose fixed bytes are laid once per place in the
    // buffer, not once per item: from here on every byte committed is part of
    // a whole item over this blank that leaves the blank's fixed bytes as
    // they are (a whole item of the same fixed bytes does too), so a place
    // that once held the blank or an item still holds those bytes when the
    // next item comes. Nothing may be held when the blank is set. The blank
    // is laid lazily, as far as items come (blankRoom), so that a short
    // output touches no more of the buffer than it needs.
    void setBlank(std::span<const unsigned char> blank) {
        assert(used_ == 0 && !blank.empty() && blank.size() <= capacity_);
        blank_.assign(blank.begin(), blank.end());
        blanked_ = 0;
    }

    // The bytes from room() on that hold the blank: a whole number of items,
    // at least one where the room for one is free. Lays the blank further
    // where none is ahead: as many places again as lie before it, from a
    // few to a few hundred (so that a short output touches few pages it does
    // not fill), and never past the last whole item. room() must have been
    // asked for an item first.
    std::size_t blankRoom() {
        const std::size_t item = blank_.size();
        assert(item != 0 && used_ % item == 0 && limit_ - used_ >= item);
        blanked_ = std::max(blanked_, used_); // what was committed holds the fixed bytes
        if (blanked_ - used_ < item) {
            const std::size_t end = limit_ / item * item;
            const std::size_t step = std::clamp(blanked_, kFirstBlankItems * item, kLargestBlankItems * item);
            const std::size_t grown = std::min(end, blanked_ + step);
            for (; blanked_ < grown; blanked_ += item) {
                std::memcpy(buffer_.get() + blanked_, blank_.data(), item);
            }
        }
        return blanked_ - used_;
    }

private:
    static constexpr std::size_t kFirstLimit = std::size_t{1} << 18;
    static constexpr std::size_t kFirstBlankItems = 64;
    static constexpr std::size_t kLargestBlankItems = 512;

    ByteSink sink_;
    std::size_t capacity_;
    std::size_t limit_; // where the buffer is flushed now: at most the capacity
    std::size_t flushed_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    int error_ = 0;
    std::vector<unsigned char> blank_;
    std::size_t blanked_ = 0; // the places before it hold the blank's fixed bytes
};
