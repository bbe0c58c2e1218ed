/*
 * Builds message text in memory, with an escaping rule for each destination: escaped for names
 * shown on a terminal, inQuotes for input bytes, jsonString for JSON. The first and last step
 * through the text by whole UTF-8 sequences and fall back to a single byte where utf8Sequence
 * returns 0; inQuotes goes byte by byte. messageLine escapes the file name itself but not the
 * reason.
 */
#include "cli/messages.hpp"

#include "platform/utf8.hpp"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Two lower-case hex digits, high half first: byte 0x1B becomes \x1b. The parameter is unsigned so
// that both indexes stay within 0 to 15.
void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
}

// Characters that a terminal would act on rather than show: the C0 and C1
// controls, DEL, and the controls that reorder the text around them, which
// could make a name read as another.
bool isControl(char32_t point) {
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
        return true;
    }
    return point == 0x061C || point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

} // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t length = utf8Sequence(text.substr(i), point);
        // Only one byte is skipped, so that a valid sequence right after a bad byte is still read
        // as one.
        if (length == 0) {
            appendByteEscape(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        // A control character of several bytes is escaped byte by byte: U+202E becomes
        // \xe2\x80\xae.
        if (isControl(point)) {
            for (std::size_t k = 0; k < length; ++k) {
                appendByteEscape(out, static_cast<unsigned char>(text[i + k]));
            }
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (const char c : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as
        // negative.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte >= 0x7F) {
            appendByteEscape(out, byte);
        } else {
            out.push_back(c);
        }
    }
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
    // Added as it is, so text from the input must already be quoted in it, as faultReason does.
    message += reason;
    message += '\n';
    return message;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (byte >= 0x80) {
            char32_t point = 0;
            if (const std::size_t length = utf8Sequence(text.substr(i), point); length != 0) {
                out.append(text.substr(i, length));
                // The whole sequence is consumed here, and continue passes over the single-byte
                // step at the end of the loop.
                i += length;
                continue;
            }
            // One replacement for each bad byte, so two in a row give two.
            out += "\\ufffd";
        } else {
            out += c;
        }
        ++i;
    }
    out += '"';
    return out;
}

// Zero takes the plural: "0 records".
std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

std::string usageErrorText(std::string_view program, std::string_view problem) {
    std::string text(program);
    text += ": ";
    text += problem;
    text += "\nTry '";
    text += program;
    text += " --help' for more information.\n";
    return text;
}
