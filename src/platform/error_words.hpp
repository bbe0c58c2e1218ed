#pragma once

// The words for the error numbers of <cerrno>, one table for every platform,
// so that a message reads the same whatever C library the programs were
// built with. The wording is that of the GNU C library, in lower case like
// every message.

#include <string_view>

// The words for an error number, or an empty view for a number the table
// does not hold.
std::string_view errorWords(int error);
