/*
 * Builds message text in memory: one bytewise escaper serves the bare and the quoted form, and the
 * line builder puts only the file through it, so a reason must come without line breaks.
 */
#include "messages.hpp"

namespace {

void appendEscaped(std::string& out, std::string_view text, bool inQuotes) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        // Unsigned, since a signed char would make 0xE9 negative and its shift a negative index
        // into kHex; this way it gives \xe9.
        const auto byte = static_cast<unsigned char>(c);
        if (inQuotes && (c == '\\' || c == '"')) {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
}

} // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, false);
    return out;
}

std::string inQuotes(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    appendEscaped(out, text, true);
    out.push_back('"');
    return out;
}

std::string messageLine(std::string_view program, std::string_view file, std::uint64_t line,
                        std::string_view reason) {
    std::string message(program);
    message += ": ";
    message += escaped(file);
    if (line != 0) {
        message += ':';
        message += std::to_string(line);
    }
    message += ": ";
    message += reason;
    message += '\n';
    return message;
}
