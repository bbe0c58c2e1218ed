/*
 * Turns raw bytes and system error numbers into text for messages, each function returning a
 * string of its own.
 */
#include "messages.hpp"

#include <cstring>

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Always two hex digits, high half first, so a line feed becomes \x0a.
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string systemReason(int error) {
    std::string reason = std::strerror(error);
    // Only an ASCII capital in first place changes; later capitals stay, and an empty reason
    // passes through.
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}
