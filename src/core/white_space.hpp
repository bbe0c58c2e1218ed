#pragma once

// The two kinds of white space in navigation text.

// White space of the "C" locale, which separates the numbers for the reader:
// space, tab, LF, VT, FF and CR. No other byte is, neither NUL nor any from
// 0x80 up.
inline bool isWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The blanks of a line, which separate its numbers for a line kernel: space
// and tab.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
