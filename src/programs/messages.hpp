#pragma once

// Pieces of the one-line messages that the programs write on standard error.

#include <cstdint>
#include <string>
#include <string_view>

// A path or other text from the command line, fit for a one-line message:
// shown as it is but for control bytes, DEL and bytes from 0x80 up, which are
// escaped as \xNN so that nothing splits the line or reaches the terminal.
std::string escaped(std::string_view text);

// Text from the input, between double quotes: escaped as above, and the
// quote and the backslash escaped too so that the quoted text stays one.
std::string inQuotes(std::string_view text);

// A message line: "PROGRAM: FILE: REASON" or, where a line of the file is at
// fault, "PROGRAM: FILE:LINE: REASON", with the file escaped.
std::string messageLine(std::string_view program, std::string_view file, std::uint64_t line,
                        std::string_view reason);
