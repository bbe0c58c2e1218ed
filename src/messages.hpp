#pragma once

// Pieces of the one-line messages that the programs write on standard error.

#include <string>
#include <string_view>

// Bytes from an input or a command line, fit for a one-line message: control
// bytes, DEL, bytes from 0x80 up, the backslash and the quote are escaped.
std::string escaped(std::string_view text);

// The system's reason for an error number, in lowercase like every message.
std::string systemReason(int error);
