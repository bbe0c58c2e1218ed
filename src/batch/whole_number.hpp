#pragma once

// The whole numbers that trelvo-batch reads from words of its own (the day,
// --jobs, the manifest's fields): all of the word in decimal, nothing else.

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

template <typename T> bool wholeNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The day operand: a whole number, with a '+' allowed before it.
inline bool batchDay(std::string_view text, std::int32_t& day) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    return wholeNumber(text, day);
}
