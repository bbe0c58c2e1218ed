#pragma once

// What the trelvo command makes of its arguments and of a conversion's end:
// the day from its text, and the words of a failed run. Pure functions, so
// that tests fill them from memory.

#include "core/conversion.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// The day from the command line: leading white space, an optional sign and
// decimal digits; whatever follows is ignored, no digit gives 0, and digits
// beyond the signed 32-bit range saturate at its limits.
std::int32_t parseDay(std::string_view text);

// What a message about a failed conversion says: the file at fault (one of
// the two paths given), the line when one is at fault (else 0) and why:
// the system's error number, for the platform to word, or else the reason.
struct ConversionFailure {
    std::string_view file;
    std::uint64_t line = 0;
    int error = 0;
    std::string reason;
};

// Why a number could not be read: "not a number: \"nan\"", "number out of
// range: \"1e999\"".
std::string faultReason(const ReadFault& fault);

// Only for a result that did not complete.
ConversionFailure describeFailure(const ConversionResult& result, std::string_view inputPath,
                                  std::string_view outputPath);
