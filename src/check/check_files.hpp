#pragma once

// trelvo-check's files: a text opened (standard input for -) and checked,
// and with --clean its cleaned text written part after part, each part's
// file refused as trelvo refuses its output (the text itself, a standard
// stream) before it is truncated. The program reads its command line and
// prints the reports.

#include "check/nav_check.hpp"

#include <cstddef>
#include <string>
#include <string_view>

// The name of part n of the cleaned text: OUT itself for the first, else
// "+n" before the extension of its last component.
std::string partPath(const std::string& path, std::size_t part);

// Checks one file and returns its report; failures are worded in it (the
// file at fault named where it is not the text: a part of the cleaned text).
// With cleanPath, the cleaned text goes to its parts.
CheckReport checkFile(std::string_view name, const std::string* cleanPath);
