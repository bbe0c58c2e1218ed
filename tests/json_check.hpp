/*
 * Walks the text once by recursive descent and builds no value: the Parser methods test the bytes
 * at one shared cursor and move it past what they accept. Containers come back to value() for
 * their members through sequence(). A false result from value() ends the whole check, since the
 * cursor may then stand midway in a form.
 */
#pragma once

// Checks that text is one JSON value (RFC 8259) and nothing more but a line
// end: what a script's JSON parser takes. Returns whether it is.

#include <cstddef>
#include <string_view>

namespace json_check {

struct Parser {
    std::string_view text;
    std::size_t at = 0;
    int depth = 0;

    void space() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }
    // Leaves the cursor in place on a mismatch, so callers can try one word after another. Near
    // the end substr gives a shorter piece, which compares unequal.
    bool literal(std::string_view word) {
        if (text.substr(at, word.size()) != word) {
            return false;
        }
        at += word.size();
        return true;
    }
    bool digits() {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        return at > start;
    }
    bool number() {
        literal("-");
        // A leading zero stands alone: "01" takes the 0 and leaves the 1, which the caller then
        // refuses.
        if (literal("0")) {
        } else if (at < text.size() && text[at] >= '1' && text[at] <= '9') {
            digits();
        } else {
            return false;
        }
        if (literal(".") && !digits()) {
            return false;
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (!literal("+")) {
                literal("-");
            }
            return digits();
        }
        return true;
    }
    bool string() {
        if (!literal("\"")) {
            return false;
        }
        while (at < text.size()) {
            // Unsigned, so that bytes from 0x80 up don't turn negative and fail as control
            // characters.
            const auto c = static_cast<unsigned char>(text[at++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (at >= text.size()) {
                    return false;
                }
                const char e = text[at++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++at) {
                        if (at >= text.size() || std::string_view("0123456789abcdefABCDEF").find(text[at]) ==
                                                     std::string_view::npos) {
                            return false;
                        }
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    // The closing mark is accepted before the first item or after an item, not after a comma:
    // "[1,]" fails because value() meets the bracket.
    template <typename Item> bool sequence(char close, Item item) {
        space();
        if (literal(std::string_view(&close, 1))) {
            return true;
        }
        for (;;) {
            if (!item()) {
                return false;
            }
            space();
            if (literal(std::string_view(&close, 1))) {
                return true;
            }
            if (!literal(",")) {
                return false;
            }
            space();
        }
    }
    bool value() {
        // Bounds the recursion. A scalar counts as a level too: 63 arrays around a number pass, 64
        // don't. This return leaves depth raised, which doesn't matter as the check then fails.
        if (++depth > 64) {
            return false;
        }
        space();
        bool ok = false;
        if (literal("{")) {
            ok = sequence('}', [this] {
                if (!string()) {
                    return false;
                }
                space();
                return literal(":") && value();
            });
        } else if (literal("[")) {
            ok = sequence(']', [this] { return value(); });
        } else if (at < text.size() && text[at] == '"') {
            ok = string();
        } else {
            ok = literal("true") || literal("false") || literal("null") || number();
        }
        --depth;
        return ok;
    }
};

inline bool valid(std::string_view text) {
    Parser parser{text};
    if (!parser.value()) {
        return false;
    }
    parser.space();
    // Anything left after the trailing space refuses the text: "1 2" stops at 2 of 3.
    return parser.at == text.size();
}

} // namespace json_check
