#pragma once

// UTF-8 as names hold it: the one decoder of a character's bytes, for the
// messages and the dump (which show a name as written or escape it) and for
// Windows (which takes names as UTF-16).

#include <cstddef>
#include <string_view>

// Windows hands over a name with a lone surrogate, which its UTF-8 carries
// as the surrogate's three-byte form so that every name survives the trip
// back; elsewhere such bytes are no UTF-8.
enum class Surrogates { Refused, Taken };

// The length of the well-formed UTF-8 sequence at the start of text (not
// empty), with its code point, or 0 where the first byte starts none: a
// stray continuation byte, a sequence cut short, an overlong form, a value
// beyond U+10FFFF or, unless taken, a surrogate.
inline std::size_t utf8Sequence(std::string_view text, char32_t& point,
                                Surrogates surrogates = Surrogates::Refused) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byteAt(k) & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (byteAt(k) & 0x3Fu);
    }
    const bool surrogate = surrogates == Surrogates::Refused && point >= 0xD800 && point <= 0xDFFF;
    return point < least || point > 0x10FFFF || surrogate ? 0 : length;
}
