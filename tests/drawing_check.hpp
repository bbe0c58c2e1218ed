/*
 * Three passes over the text share no state, and the first fault found ends the check: one for the
 * characters, one for each &, and one through the tags with a stack of open element names. In the
 * tag pass coordinateAttribute picks the attributes whose value must satisfy finiteNumber, while a
 * d attribute goes to finitePath, which cuts it into pieces and hands these to finiteNumber too.
 */
#pragma once

// Checks a drawing of trelvo-dump --plot as an XML parser and a renderer
// take it: well-formed (characters that XML allows, elements closed in
// order, attributes quoted, & only in the entities the drawing uses) and
// every coordinate a finite number. Returns what is wrong, or an empty text.

#include "platform/utf8.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace drawing_check {

inline bool allowedCharacter(char32_t point) {
    return point == 0x9 || point == 0xA || point == 0xD ||
           (point >= 0x20 && point != 0xFFFE && point != 0xFFFF);
}

inline bool finiteNumber(std::string_view text) {
    // Without this filter strtod would also take leading blanks, hexadecimal, "nan" and "inf".
    if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string_view::npos) {
        return false;
    }
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // strtod must use up the whole text: "1-2" gets through the filter but stops after the 1.
    // "1e999" is read whole, overflows to infinity and fails isfinite.
    return end == copy.c_str() + copy.size() && std::isfinite(value);
}

// Path data as the drawing writes it: commands and finite numbers.
inline bool finitePath(std::string_view d) {
    std::size_t i = 0;
    while (i < d.size()) {
        if (std::string_view("MLVHZ ,").find(d[i]) != std::string_view::npos) {
            ++i;
            continue;
        }
        const std::size_t end = d.find_first_of("MLVHZ ,", i);
        // Never empty, since d[i] is no separator, so the loop moves on. In "M10,nan" the pieces
        // are "10" and "nan", and the second is refused.
        const std::string_view number = d.substr(i, end == std::string_view::npos ? d.size() - i : end - i);
        if (!finiteNumber(number)) {
            return false;
        }
        i += number.size();
    }
    return true;
}

inline bool coordinateAttribute(std::string_view name) {
    for (const std::string_view coordinate : {"x", "y", "x1", "y1", "x2", "y2", "width", "height"}) {
        if (name == coordinate) {
            return true;
        }
    }
    return false;
}

inline std::string fault(std::string_view svg) {
    for (std::size_t i = 0; i < svg.size();) {
        char32_t point = 0;
        const std::size_t length = utf8Sequence(svg.substr(i), point);
        // A length of 0 has to be refused before i advances, or the loop would stand still.
        if (length == 0 || !allowedCharacter(point)) {
            return "a character that XML does not allow at byte " + std::to_string(i);
        }
        i += length;
    }
    // & only as an entity, outside tags and in attribute values alike.
    for (std::size_t at = svg.find('&'); at != std::string_view::npos; at = svg.find('&', at + 1)) {
        const std::string_view rest = svg.substr(at);
        if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
            !rest.starts_with("&quot;")) {
            return "a bare & at byte " + std::to_string(at);
        }
    }
    std::vector<std::string> open;
    std::size_t i = 0;
    // The stack is empty both before and after the root element; this flag tells the two apart.
    bool root = false;
    const auto isName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == ':';
    };
    while (i < svg.size()) {
        if (svg[i] != '<') {
            // Only line feeds may stand outside the root, not even a space.
            if (open.empty() && svg[i] != '\n') {
                return "text outside the root element at byte " + std::to_string(i);
            }
            ++i;
            continue;
        }
        ++i;
        const bool closing = i < svg.size() && svg[i] == '/';
        i += closing ? 1 : 0;
        const std::size_t nameStart = i;
        while (i < svg.size() && isName(svg[i])) {
            ++i;
        }
        const std::string name(svg.substr(nameStart, i - nameStart));
        // Declarations and comments end here too, as ? and ! are no name characters.
        if (name.empty()) {
            return "a tag without a name at byte " + std::to_string(nameStart);
        }
        if (closing) {
            // Elements must close innermost first: in "<g><text></g>" the top of the stack is
            // text, so </g> is refused.
            if (open.empty() || open.back() != name || i >= svg.size() || svg[i] != '>') {
                return "</" + name + "> closes no open element";
            }
            open.pop_back();
            ++i;
            continue;
        }
        if (open.empty() && root) {
            return "a second root element";
        }
        root = true;
        for (;;) {
            while (i < svg.size() && svg[i] == ' ') {
                ++i;
            }
            if (i >= svg.size()) {
                return "a tag not closed";
            }
            if (svg[i] == '>' || svg.substr(i, 2) == "/>") {
                // A self-closing element is not pushed, because no closing tag will come to pop
                // it.
                if (svg[i] == '>') {
                    open.push_back(name);
                }
                i += svg[i] == '>' ? std::size_t{1} : std::size_t{2};
                break;
            }
            const std::size_t attributeStart = i;
            while (i < svg.size() && isName(svg[i])) {
                ++i;
            }
            const std::string_view attribute = svg.substr(attributeStart, i - attributeStart);
            // Here i is at most svg.size(), where substr gives an empty view instead of throwing.
            if (attribute.empty() || svg.substr(i, 2) != "=\"") {
                return "an attribute not written name=\"value\" in <" + name + ">";
            }
            i += 2;
            const std::size_t end = svg.find('"', i);
            if (end == std::string_view::npos) {
                return "an attribute value not closed";
            }
            const std::string_view value = svg.substr(i, end - i);
            if (value.find('<') != std::string_view::npos) {
                return "a < in an attribute value";
            }
            // "100%" is the one value let through that is not a plain number.
            if (coordinateAttribute(attribute) && value != "100%" && !finiteNumber(value)) {
                return std::string(attribute) + "=\"" + std::string(value) + "\" is no finite number";
            }
            if (attribute == "d" && !finitePath(value)) {
                return "the path \"" + std::string(value.substr(0, 60)) +
                       "\" has a number that is not finite";
            }
            i = end + 1;
        }
    }
    // Empty input has no open element but no root either, so it gets this message as well.
    return open.empty() && root ? std::string() : "the root element is not closed";
}

} // namespace drawing_check
