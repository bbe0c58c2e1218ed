/*
 * Turns the day argument into a number and a conversion's outcome into the parts of a message. The
 * file in a ConversionFailure is a view of a path passed in, which must outlive it.
 */
#include "cli/conversion_words.hpp"

#include "cli/messages.hpp"
#include "core/white_space.hpp"

#include <algorithm>
#include <cstdint>

std::int32_t parseDay(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isWhite(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude saturates at 2^31, the largest that either limit needs.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Clamping at each digit keeps the product below 2^35, so no length of input overflows 64
        // bits.
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    // The positive limit is one less than the negative: "2147483648" gives 2147483647, while
    // "-2147483648" is kept exactly.
    return static_cast<std::int32_t>(std::min(magnitude, kLimit - 1));
}

std::string faultReason(const ReadFault& fault) {
    std::string reason =
        fault.kind == ReadFault::Kind::OutOfRange ? "number out of range: " : "not a number: ";
    // The dots of a cut text are added before quoting, so they stand inside the quotes.
    reason += inQuotes(fault.textCut ? fault.text + "..." : fault.text);
    return reason;
}

ConversionFailure describeFailure(const ConversionResult& result, std::string_view inputPath,
                                  std::string_view outputPath) {
    switch (result.outcome) {
    case ConversionOutcome::Malformed:
        return {inputPath, result.inputFault.line, 0, faultReason(result.inputFault)};
    case ConversionOutcome::ReadFailed:
        // Here the error number carries the cause and the reason stays empty.
        return {inputPath, result.inputFault.line, result.inputFault.error, {}};
    case ConversionOutcome::WriteFailed:
        return {outputPath, 0, result.writeError, {}};
    case ConversionOutcome::Completed:
        break;
    }
    return {outputPath, 0, 0, "completed"};
}
