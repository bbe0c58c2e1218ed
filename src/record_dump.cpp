#include "record_dump.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The carried slots, in slot order, and their names in every format.
constexpr std::array<int, 5> kCarriedSlots = {1, 2, 5, 9, 10};
constexpr std::array<std::string_view, 5> kCarriedNames = {"slot1", "slot2", "slot5", "slot9", "slot10"};

template <typename T> void appendNumber(std::string& out, T value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

// The shortest text that reads back to the same double; NaN and the
// infinities, which JSON has no numbers for, as words.
void appendDouble(std::string& out, double value, bool quoteWords) {
    if (std::isfinite(value)) {
        appendNumber(out, value);
        return;
    }
    const std::string_view word = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    if (quoteWords) {
        out += '"';
    }
    out += word;
    if (quoteWords) {
        out += '"';
    }
}

void appendPadded(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
    out += text;
}

// A JSON string: quotes, backslashes and control bytes escaped.
void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
void appendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// Column widths of the table, for the values of a day's records; a wider
// value widens its field, it is never cut.
constexpr std::size_t kIndexWidth = 8;
constexpr std::size_t kIntegerWidth = 8;
constexpr std::size_t kTimeWidth = 15;
constexpr std::size_t kValueWidth = 14;

} // namespace

std::string dumpTimeOfDay(std::int32_t seconds, std::int32_t microseconds) {
    std::string text;
    appendTimeOfDay(text, seconds, microseconds);
    return text;
}

void appendTimeOfDay(std::string& text, std::int32_t seconds, std::int32_t microseconds) {
    const std::int64_t total = std::int64_t{seconds} * 1000000 + microseconds;
    const std::uint64_t magnitude =
        total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
    const std::uint64_t wholeSeconds = magnitude / 1000000;
    if (total < 0) {
        text += '-';
    }
    const auto appendTwo = [&text](std::uint64_t value) {
        if (value < 10) {
            text += '0';
        }
        appendNumber(text, value);
    };
    appendTwo(wholeSeconds / 3600);
    text += ':';
    appendTwo(wholeSeconds / 60 % 60);
    text += ':';
    appendTwo(wholeSeconds % 60);
    text += '.';
    std::array<char, 8> fraction{};
    const auto end =
        std::to_chars(fraction.data(), fraction.data() + fraction.size(), magnitude % 1000000).ptr;
    text.append(6 - static_cast<std::size_t>(end - fraction.data()), '0');
    text.append(fraction.data(), end);
}

std::vector<int> nonZeroReservedSlots(const AttitudeRecord& record) {
    // Bit n - 1 for each carried slot n.
    constexpr std::uint32_t kCarriedMask = [] {
        std::uint32_t mask = 0;
        for (const int slot : kCarriedSlots) {
            mask |= std::uint32_t{1} << (slot - 1);
        }
        return mask;
    }();
    std::vector<int> slots;
    for (std::size_t i = 0; i < record.slots.size(); ++i) {
        if ((kCarriedMask >> i & 1) == 0 && std::bit_cast<std::uint64_t>(record.slots[i]) != 0) {
            slots.push_back(static_cast<int>(i) + 1);
        }
    }
    return slots;
}

void appendDumpHeader(std::string& out, DumpFormat format, bool withFile) {
    if (format == DumpFormat::Json) {
        return; // every JSON line names its fields
    }
    if (format == DumpFormat::Csv) {
        out +=
            withFile ? "file,record,day,seconds,microseconds,time" : "record,day,seconds,microseconds,time";
        for (const std::string_view name : kCarriedNames) {
            out += ',';
            out += name;
        }
        out += '\n';
        return;
    }
    if (withFile) {
        out += "file ";
    }
    appendPadded(out, "record", kIndexWidth);
    appendPadded(out, "day", kIntegerWidth + 1);
    appendPadded(out, "seconds", kIntegerWidth + 1);
    appendPadded(out, "microseconds", kIntegerWidth + 5);
    appendPadded(out, "time", kTimeWidth + 1);
    for (const std::string_view name : kCarriedNames) {
        appendPadded(out, name, kValueWidth + 1);
    }
    out += '\n';
}

void appendDumpLine(std::string& out, DumpFormat format, std::string_view file, std::uint64_t index,
                    const AttitudeRecord& record) {
    if (format == DumpFormat::Json) {
        out += '{';
        if (!file.empty()) {
            out += "\"file\":";
            appendJsonString(out, file);
            out += ',';
        }
        out += "\"record\":";
        appendNumber(out, index);
        out += ",\"day\":";
        appendNumber(out, record.day);
        out += ",\"seconds\":";
        appendNumber(out, record.seconds);
        out += ",\"microseconds\":";
        appendNumber(out, record.microseconds);
        out += ",\"time\":\"";
        appendTimeOfDay(out, record.seconds, record.microseconds);
        out += '"';
        for (std::size_t i = 0; i < kCarriedSlots.size(); ++i) {
            out += ",\"";
            out += kCarriedNames[i];
            out += "\":";
            appendDouble(out, record.slots[static_cast<std::size_t>(kCarriedSlots[i] - 1)], true);
        }
        out += "}\n";
        return;
    }
    if (format == DumpFormat::Csv) {
        if (!file.empty()) {
            appendCsvField(out, file);
            out += ',';
        }
        appendNumber(out, index);
        out += ',';
        appendNumber(out, record.day);
        out += ',';
        appendNumber(out, record.seconds);
        out += ',';
        appendNumber(out, record.microseconds);
        out += ',';
        appendTimeOfDay(out, record.seconds, record.microseconds);
        for (const int slot : kCarriedSlots) {
            out += ',';
            appendDouble(out, record.slots[static_cast<std::size_t>(slot - 1)], false);
        }
        out += '\n';
        return;
    }
    if (!file.empty()) {
        out += file;
        out += ' ';
    }
    std::string field;
    const auto column = [&](auto value, std::size_t width) {
        field.clear();
        appendNumber(field, value);
        appendPadded(out, field, width);
    };
    column(index, kIndexWidth);
    out += ' ';
    column(record.day, kIntegerWidth);
    out += ' ';
    column(record.seconds, kIntegerWidth);
    out += ' ';
    column(record.microseconds, kIntegerWidth + 4);
    out += ' ';
    field.clear();
    appendTimeOfDay(field, record.seconds, record.microseconds);
    appendPadded(out, field, kTimeWidth);
    for (const int slot : kCarriedSlots) {
        out += ' ';
        field.clear();
        appendDouble(field, record.slots[static_cast<std::size_t>(slot - 1)], false);
        appendPadded(out, field, kValueWidth);
    }
    out += '\n';
}
