#include "record_dump.hpp"

#include "powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The carried slots, in slot order, and their names in every format.
constexpr std::array<int, 5> kCarriedSlots = {1, 2, 5, 9, 10};
constexpr std::array<std::string_view, 5> kCarriedNames = {"slot1", "slot2", "slot5", "slot9", "slot10"};

// Column widths of the table, for the values of a day's records; a wider
// value widens its field, it is never cut.
constexpr std::size_t kIndexWidth = 8;
constexpr std::size_t kIntegerWidth = 8;
constexpr std::size_t kMicrosecondsWidth = 12;
constexpr std::size_t kTimeWidth = 15;
constexpr std::size_t kValueWidth = 14;

// Longest texts: an integer of 64 bits, a double in shortest form, a time.
constexpr std::size_t kNumberLimit = 24;

// The shortest text that reads back to value, as std::to_chars writes it,
// found quickly for the values that records usually hold: magnitudes from
// 1e-5 below 1e15 whose shortest form has at most 15 significant digits.
// Returns nullptr for every other value, which then goes to std::to_chars.
//
// For n significant digits with n at most 15, decimals of n digits lie
// further apart than the doubles that read as value, so at most one of them
// reads back to value: the nearest, m / 10^k. It reads back exactly when
// m / 10^k (or m * 10^-k), both exact operands, rounds to value, the same
// test that reading it makes. The first n that passes gives the shortest
// digits; like std::to_chars, plain notation is used unless the exponent
// form is shorter.
char* writeShortestCommon(char* out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-5 && magnitude < 1e15)) {
        return nullptr;
    }
    // The decimal exponent: 10^exponent <= magnitude < 10^(exponent + 1), near
    // enough (a power below 1 is not exact); it only places the search.
    int exponent = -5;
    while (exponent < 14 && magnitude >= timesPowerOfTen(1.0, exponent + 1)) {
        ++exponent;
    }
    // The nearest decimal of n significant digits, digits / 10^scale, and
    // whether it reads back as magnitude. Once n digits read back, so do
    // more (the same decimal with zeros appended): search n by halves.
    std::uint64_t digits = 0;
    int scale = 0;
    const auto readsBack = [&](int n, std::uint64_t& nearest, int& nearestScale) {
        nearestScale = n - 1 - exponent;
        const double scaled = timesPowerOfTen(magnitude, nearestScale);
        if (!(scaled >= 0.5 && scaled < 1e15)) {
            return false;
        }
        // Below 2^50, adding one half is exact, so this rounds to nearest
        // (a tie upward: a tie never reads back).
        nearest = static_cast<std::uint64_t>(scaled + 0.5); // NOLINT(bugprone-incorrect-roundings)
        const auto asDouble = static_cast<double>(nearest);
        const double back = timesPowerOfTen(asDouble, -nearestScale);
        return back == magnitude;
    };
    if (!readsBack(15, digits, scale)) {
        return nullptr;
    }
    int low = 1;   // fewest digits that may read back
    int high = 15; // digits known to read back
    while (low < high) {
        const int middle = (low + high) / 2;
        std::uint64_t nearest = 0;
        int nearestScale = 0;
        if (readsBack(middle, nearest, nearestScale)) {
            high = middle;
            digits = nearest;
            scale = nearestScale;
        } else {
            low = middle + 1;
        }
    }
    // With 15 digits the nearest decimal may carry zeros at its end that
    // fewer digits did not need; the search has dropped them.
    std::array<char, 24> text{};
    const char* const textStart = text.data();
    const char* const textEnd = std::to_chars(text.data(), text.data() + text.size(), digits).ptr;
    const auto length = static_cast<int>(textEnd - textStart);
    // Characters of each notation, the sign aside.
    const int plainLength = scale <= 0 ? length - scale : (length > scale ? length + 1 : 2 + scale);
    const int power = length - 1 - scale;
    const int powerDigits = std::abs(power) >= 100 ? 3 : 2;
    const int exponentLength = length + (length > 1 ? 1 : 0) + 2 + powerDigits;
    if (value < 0) {
        *out++ = '-';
    }
    if (plainLength <= exponentLength) {
        if (scale <= 0) {
            out = std::copy(textStart, textEnd, out);
            out = std::fill_n(out, -scale, '0');
        } else if (length > scale) {
            out = std::copy(textStart, textEnd - scale, out);
            *out++ = '.';
            out = std::copy(textEnd - scale, textEnd, out);
        } else {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, scale - length, '0');
            out = std::copy(textStart, textEnd, out);
        }
        return out;
    }
    *out++ = text[0];
    if (length > 1) {
        *out++ = '.';
        out = std::copy(textStart + 1, textEnd, out);
    }
    *out++ = 'e';
    *out++ = power < 0 ? '-' : '+';
    const int absolute = std::abs(power);
    if (absolute < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 4, absolute).ptr;
}

// Text written straight into a buffer that has room for it.
struct TextWriter {
    char* p;

    void put(char c) { *p++ = c; }
    void put(std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    }
    template <typename T> void number(T value) { p = std::to_chars(p, p + kNumberLimit, value).ptr; }
    // The shortest text that reads back to the same double; NaN and the
    // infinities, which JSON has no numbers for, as words.
    void real(double value, bool quoteWords) {
        if (std::isfinite(value)) {
            char* const end = writeShortestCommon(p, value);
            if (end != nullptr) {
                p = end;
            } else {
                number(value);
            }
            return;
        }
        const std::string_view word = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
        if (quoteWords) {
            put('"');
        }
        put(word);
        if (quoteWords) {
            put('"');
        }
    }
    void spaces(std::size_t count) {
        std::memset(p, ' ', count);
        p += count;
    }
    // text right-aligned in a field of width.
    void padded(std::string_view text, std::size_t width) {
        if (text.size() < width) {
            spaces(width - text.size());
        }
        put(text);
    }
    template <typename T> void paddedNumber(T value, std::size_t width) {
        std::array<char, kNumberLimit> text{};
        const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        padded({text.data(), static_cast<std::size_t>(end - text.data())}, width);
    }
    void paddedReal(double value, std::size_t width) {
        std::array<char, kNumberLimit> text{};
        TextWriter field{text.data()};
        field.real(value, false);
        padded({text.data(), static_cast<std::size_t>(field.p - text.data())}, width);
    }
    void timeOfDay(std::int32_t seconds, std::int32_t microseconds);
    void jsonString(std::string_view text);
    void csvField(std::string_view text);
};

void TextWriter::timeOfDay(std::int32_t seconds, std::int32_t microseconds) {
    const std::int64_t total = std::int64_t{seconds} * 1000000 + microseconds;
    const std::uint64_t magnitude =
        total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
    const std::uint64_t wholeSeconds = magnitude / 1000000;
    if (total < 0) {
        put('-');
    }
    const auto two = [this](std::uint64_t value) {
        if (value < 10) {
            put('0');
        }
        number(value);
    };
    two(wholeSeconds / 3600);
    put(':');
    two(wholeSeconds / 60 % 60);
    put(':');
    two(wholeSeconds % 60);
    put('.');
    const std::uint64_t fraction = magnitude % 1000000;
    for (std::uint64_t unit = 100000; unit > 0; unit /= 10) {
        put(static_cast<char>('0' + fraction / unit % 10));
    }
}

// A JSON string: quotes, backslashes and control bytes escaped.
void TextWriter::jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    put('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            put('\\');
            put(c);
        } else if (byte < 0x20) {
            put("\\u00");
            put(kHex[byte >> 4]);
            put(kHex[byte & 0xF]);
        } else {
            put(c);
        }
    }
    put('"');
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
void TextWriter::csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        put(text);
        return;
    }
    put('"');
    for (const char c : text) {
        if (c == '"') {
            put('"');
        }
        put(c);
    }
    put('"');
}

} // namespace

std::string shortestDouble(double value) {
    std::array<char, 2 * kNumberLimit> text{};
    TextWriter writer{text.data()};
    writer.real(value, false);
    return {text.data(), writer.p};
}

std::string dumpTimeOfDay(std::int32_t seconds, std::int32_t microseconds) {
    std::array<char, 2 * kNumberLimit> text{};
    TextWriter writer{text.data()};
    writer.timeOfDay(seconds, microseconds);
    return {text.data(), writer.p};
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

std::size_t dumpLineCapacity(std::string_view file) {
    // Ten fields and their separators and names, and the file name with
    // every byte escaped at worst.
    return 16 * (kNumberLimit + 16) + 6 * file.size();
}

char* writeDumpHeader(char* out, DumpFormat format, bool withFile) {
    TextWriter w{out};
    if (format == DumpFormat::Json) {
        return w.p; // every JSON line names its fields
    }
    if (format == DumpFormat::Csv) {
        w.put(withFile ? "file,record,day,seconds,microseconds,time"
                       : "record,day,seconds,microseconds,time");
        for (const std::string_view name : kCarriedNames) {
            w.put(',');
            w.put(name);
        }
        w.put('\n');
        return w.p;
    }
    if (withFile) {
        w.put("file ");
    }
    w.padded("record", kIndexWidth);
    w.padded("day", kIntegerWidth + 1);
    w.padded("seconds", kIntegerWidth + 1);
    w.padded("microseconds", kMicrosecondsWidth + 1);
    w.padded("time", kTimeWidth + 1);
    for (const std::string_view name : kCarriedNames) {
        w.padded(name, kValueWidth + 1);
    }
    w.put('\n');
    return w.p;
}

char* writeDumpLine(char* out, DumpFormat format, std::string_view file, std::uint64_t index,
                    const AttitudeRecord& record) {
    TextWriter w{out};
    if (format == DumpFormat::Json) {
        w.put('{');
        if (!file.empty()) {
            w.put("\"file\":");
            w.jsonString(file);
            w.put(',');
        }
        w.put("\"record\":");
        w.number(index);
        w.put(",\"day\":");
        w.number(record.day);
        w.put(",\"seconds\":");
        w.number(record.seconds);
        w.put(",\"microseconds\":");
        w.number(record.microseconds);
        w.put(",\"time\":\"");
        w.timeOfDay(record.seconds, record.microseconds);
        w.put('"');
        for (std::size_t i = 0; i < kCarriedSlots.size(); ++i) {
            w.put(",\"");
            w.put(kCarriedNames[i]);
            w.put("\":");
            w.real(record.slots[static_cast<std::size_t>(kCarriedSlots[i] - 1)], true);
        }
        w.put("}\n");
        return w.p;
    }
    if (format == DumpFormat::Csv) {
        if (!file.empty()) {
            w.csvField(file);
            w.put(',');
        }
        w.number(index);
        w.put(',');
        w.number(record.day);
        w.put(',');
        w.number(record.seconds);
        w.put(',');
        w.number(record.microseconds);
        w.put(',');
        w.timeOfDay(record.seconds, record.microseconds);
        for (const int slot : kCarriedSlots) {
            w.put(',');
            w.real(record.slots[static_cast<std::size_t>(slot - 1)], false);
        }
        w.put('\n');
        return w.p;
    }
    if (!file.empty()) {
        w.put(file);
        w.put(' ');
    }
    w.paddedNumber(index, kIndexWidth);
    w.put(' ');
    w.paddedNumber(record.day, kIntegerWidth);
    w.put(' ');
    w.paddedNumber(record.seconds, kIntegerWidth);
    w.put(' ');
    w.paddedNumber(record.microseconds, kMicrosecondsWidth);
    w.put(' ');
    std::array<char, 2 * kNumberLimit> time{};
    TextWriter timeWriter{time.data()};
    timeWriter.timeOfDay(record.seconds, record.microseconds);
    w.padded({time.data(), static_cast<std::size_t>(timeWriter.p - time.data())}, kTimeWidth);
    for (const int slot : kCarriedSlots) {
        w.put(' ');
        w.paddedReal(record.slots[static_cast<std::size_t>(slot - 1)], kValueWidth);
    }
    w.put('\n');
    return w.p;
}

void appendDumpHeader(std::string& out, DumpFormat format, bool withFile) {
    std::string line(dumpLineCapacity({}), '\0');
    line.resize(static_cast<std::size_t>(writeDumpHeader(line.data(), format, withFile) - line.data()));
    out += line;
}

void appendDumpLine(std::string& out, DumpFormat format, std::string_view file, std::uint64_t index,
                    const AttitudeRecord& record) {
    std::string line(dumpLineCapacity(file), '\0');
    line.resize(
        static_cast<std::size_t>(writeDumpLine(line.data(), format, file, index, record) - line.data()));
    out += line;
}
