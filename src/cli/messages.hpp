#pragma once

// Pieces of the one-line messages that the programs write on standard error.

#include <cstdint>
#include <string>
#include <string_view>

// A path or other text from the command line, fit for a one-line message and
// shown as the user wrote it: valid UTF-8 as it is, while the bytes of any
// control character (C0, DEL, C1, and the bidirectional controls that would
// reorder what a terminal shows) and every byte that is not UTF-8 are escaped
// as \xNN, so that nothing splits the line, reaches the terminal as a
// command or passes one name off as another.
std::string escaped(std::string_view text);

// Text from the input, between double quotes: control bytes, DEL and every
// byte from 0x80 up escaped as \xNN (input text is bytes, not a name), and
// the quote and the backslash escaped too so that the quoted text stays one.
std::string inQuotes(std::string_view text);

// A JSON string: quotes, backslashes and control bytes escaped. JSON text
// is Unicode, so a byte that is not UTF-8 cannot be carried: it becomes the
// replacement character, and the line stays valid JSON.
std::string jsonString(std::string_view text);

// A count with its word: "1 record", "2 records".
std::string plural(std::uint64_t count, std::string_view one, std::string_view many);

// A message line: "PROGRAM: FILE: REASON" or, where a line of the file is at
// fault, "PROGRAM: FILE:LINE: REASON", with the file escaped.
std::string messageLine(std::string_view program, std::string_view file, std::uint64_t line,
                        std::string_view reason);

// A wrong command line's message: "PROGRAM: PROBLEM" and where to learn
// the right one.
std::string usageErrorText(std::string_view program, std::string_view problem);
