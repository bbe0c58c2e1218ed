#include "records/record_dump.hpp"

#include "cli/messages.hpp"
#include "platform/utf8.hpp"
#include "time_line/time_line.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// What a column shows of a record.
enum class Shown { Index, Day, Seconds, Microseconds, Time, Slot, MendedTime, DateTime };

// One column of every format: its name in the header and as the JSON key,
// its width in the table (enough for the values of a day's records; a wider
// value widens its field, it is never cut) and what it shows.
struct DumpColumn {
    std::string_view name;
    std::size_t width = 0;
    Shown shown = Shown::Index;
    std::size_t slot = 0; // Shown::Slot: which
};

// Every slot's name, for the slots that the record carries.
constexpr std::string_view kSlotNames[kSlotCount] = {
    "slot1",  "slot2",  "slot3",  "slot4",  "slot5",  "slot6",  "slot7",  "slot8",  "slot9",  "slot10",
    "slot11", "slot12", "slot13", "slot14", "slot15", "slot16", "slot17", "slot18", "slot19", "slot20"};

// The columns before the slots. A new column is one line here (and a new
// kind of value its case in TextWriter::value); the header and all three
// formats follow this list.
constexpr DumpColumn kLeadingColumns[] = {
    {"record", 8, Shown::Index},    {"day", 8, Shown::Day},
    {"seconds", 8, Shown::Seconds}, {"microseconds", 12, Shown::Microseconds},
    {"time", 15, Shown::Time},
};
constexpr std::size_t kSlotWidth = 14;

// The column after the slots: the record's time on the time line that every
// reader shares, in seconds (last, so that the columns before it stay where
// scripts found them).
constexpr DumpColumn kMendedTimeColumn = {"mended_time", 18, Shown::MendedTime};

// With a date only: the date and time of day, after every other column.
constexpr DumpColumn kDateTimeColumn = {"datetime", 26, Shown::DateTime};

// The columns of a line, in order, the same in the header and in every
// format: the leading ones, each carried slot of the record, the mended time.
constexpr auto kColumns = [] {
    std::array<DumpColumn, std::size(kLeadingColumns) + kCarriedColumns.size() + 1> columns{};
    const auto slots = std::copy(std::begin(kLeadingColumns), std::end(kLeadingColumns), columns.begin());
    const auto last = std::transform(
        kCarriedColumns.begin(), kCarriedColumns.end(), slots, [](const CarriedColumn& carried) {
            return DumpColumn{kSlotNames[carried.slot - 1], kSlotWidth, Shown::Slot, carried.slot};
        });
    *last = kMendedTimeColumn;
    return columns;
}();

// The table, for a person, leaves the mended time out: its time of day says
// it, and the lines stay within a wide terminal. A date adds its column.
constexpr std::size_t columnCount(const DumpLayout& layout) {
    return (layout.format == DumpFormat::Table ? kColumns.size() - 1 : kColumns.size()) +
           (layout.withDate ? 1 : 0);
}

const DumpColumn& columnAt(const DumpLayout& layout, std::size_t i) {
    return layout.withDate && i + 1 == columnCount(layout) ? kDateTimeColumn : kColumns[i];
}

// A column's name: a carried slot's as the user named it, where given.
std::string_view columnName(const DumpLayout& layout, const DumpColumn& column) {
    if (column.shown == Shown::Slot) {
        for (std::size_t i = 0; i < kCarriedColumns.size(); ++i) {
            if (kCarriedColumns[i].slot == column.slot && !layout.names[i].empty()) {
                return layout.names[i];
            }
        }
    }
    return column.name;
}

constexpr std::string_view kFileName = "file";

// The longest value: a double in shortest form (24 characters), in quotes
// when it is a word in JSON; an integer of 64 bits or a time takes less.
constexpr std::size_t kValueLimit = 26;

// Text written straight into a buffer that has room for it.
struct TextWriter {
    char* p;

    void put(char c) { *p++ = c; }
    void put(std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    }
    void spaces(std::size_t count) {
        std::memset(p, ' ', count);
        p += count;
    }
    template <typename T> void number(T value) { p = std::to_chars(p, p + kValueLimit, value).ptr; }
    // The shortest text that reads back to the same double; NaN and the
    // infinities, which JSON has no numbers for, as words.
    void real(double value, bool quoteWords) {
        if (std::isfinite(value)) {
            number(value);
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
    // What was written from start on, moved to the right of a field of width.
    void alignRight(char* start, std::size_t width) {
        const auto length = static_cast<std::size_t>(p - start);
        if (length < width) {
            std::memmove(start + (width - length), start, length);
            std::memset(start, ' ', width - length);
            p = start + width;
        }
    }
    // The six decimals of a time, from the last.
    void sixDigits(std::uint64_t fraction) {
        for (int i = 5; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += 6;
    }
    void timeOfDay(std::int64_t total);
    void lineSeconds(const LineSeconds& time);
    void dateTime(std::int64_t date, std::int64_t time);
    void value(const DumpColumn& column, const DumpLayout& layout, std::uint64_t index,
               const AttitudeRecord& record, const LineSeconds& mended, std::int64_t timeOfDay);
};

void TextWriter::timeOfDay(std::int64_t total) {
    p = writeClockText(p, total);
}

// Seconds with their six decimals: "3183955.020000", "-0.500000".
void TextWriter::lineSeconds(const LineSeconds& time) {
    std::int64_t seconds = time.seconds;
    std::int64_t fraction = time.microseconds;
    if (seconds < 0 && fraction != 0) {
        seconds += 1; // -1 s + 0.5 s is -0.5 s
        fraction = 1000000 - fraction;
    }
    if (seconds == 0 && time.seconds < 0) {
        put('-');
    }
    number(seconds);
    put('.');
    sixDigits(static_cast<std::uint64_t>(fraction));
}

// Days since 1970-01-01 and a time of that day as "YYYY-MM-DDThh:mm:ss.ffffff".
void TextWriter::dateTime(std::int64_t date, std::int64_t time) {
    const std::int64_t days = time / kMicrosecondsPerDay - (time % kMicrosecondsPerDay < 0 ? 1 : 0);
    const std::chrono::year_month_day ymd{
        std::chrono::sys_days{std::chrono::days{static_cast<std::chrono::days::rep>(date + days)}}};
    const auto digits = [this](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        p += count;
    };
    digits(static_cast<std::uint64_t>(std::max(0, static_cast<int>(ymd.year()))), 4);
    put('-');
    digits(static_cast<unsigned>(ymd.month()), 2);
    put('-');
    digits(static_cast<unsigned>(ymd.day()), 2);
    put('T');
    timeOfDay(time - days * kMicrosecondsPerDay);
}

void TextWriter::value(const DumpColumn& column, const DumpLayout& layout, std::uint64_t index,
                       const AttitudeRecord& record, const LineSeconds& mended, std::int64_t timeOfDay) {
    const DumpFormat format = layout.format;
    switch (column.shown) {
    case Shown::Index:
        number(index);
        return;
    case Shown::Day:
        number(record.day);
        return;
    case Shown::Seconds:
        number(record.seconds);
        return;
    case Shown::Microseconds:
        number(record.microseconds);
        return;
    case Shown::Time:
        if (format == DumpFormat::Json) {
            put('"');
            this->timeOfDay(timeOfDay);
            put('"');
        } else {
            this->timeOfDay(timeOfDay);
        }
        return;
    case Shown::Slot:
        real(record.slots[column.slot - 1], format == DumpFormat::Json);
        return;
    case Shown::MendedTime:
        lineSeconds(mended);
        return;
    case Shown::DateTime:
        if (format == DumpFormat::Json) {
            put('"');
        }
        dateTime(layout.date, timeOfDay);
        if (format == DumpFormat::Json) {
            put('"');
        }
        return;
    }
}

// The room of every column's name, value and separator, at most.
constexpr std::size_t kColumnsRoom = [] {
    std::size_t room = 0;
    for (const DumpColumn& column : kColumns) {
        room += column.name.size() + 4 + std::max(column.width, kValueLimit); // "name": value,
    }
    // The date and time: a date of 10 characters, "T" and a time of day;
    // and the slots' names as the user may give them.
    return room + kDateTimeColumn.name.size() + 4 + 11 + kValueLimit +
           kCarriedColumns.size() * kSlotNameLimit;
}();

char separator(DumpFormat format) {
    return format == DumpFormat::Table ? ' ' : ',';
}

// The columns that a shown file field takes: one per character, that is per
// byte that does not continue a UTF-8 sequence.
std::size_t columnsOf(std::string_view field) {
    return static_cast<std::size_t>(std::count_if(
        field.begin(), field.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Quoted when it holds a comma, a quote or a line end (a CR alone too, which
// spreadsheets take as one); a quote doubled.
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

DumpLayout dumpLayout(DumpFormat format, std::span<const std::string_view> files) {
    DumpLayout layout{format, files.size() > 1, 0, 0};
    if (layout.withFile) {
        layout.fileWidth = kFileName.size();
        layout.fileBytes = kFileName.size();
        for (const std::string_view name : files) {
            const std::string field = dumpFileField(format, name);
            layout.fileWidth = std::max(layout.fileWidth, columnsOf(field));
            layout.fileBytes = std::max(layout.fileBytes, field.size());
        }
    }
    return layout;
}

std::string dumpFileField(DumpFormat format, std::string_view name) {
    switch (format) {
    case DumpFormat::Csv:
        return csvField(name);
    case DumpFormat::Json:
        return jsonString(name);
    case DumpFormat::Table:
        break;
    }
    return escaped(name);
}

std::string parseSlotNames(std::string_view text, SlotNames& names) {
    names = SlotNames{};
    std::size_t at = 0;
    for (std::size_t i = 0;; ++i) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string_view name = text.substr(at, end - at);
        if (i == names.size()) {
            return "more names than the " + std::to_string(names.size()) + " carried slots";
        }
        if (name.size() > kSlotNameLimit) {
            return "a name longer than " + std::to_string(kSlotNameLimit) + " bytes";
        }
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F ||
                std::string_view("\"\\<>&").find(c) != std::string_view::npos) {
                return "a name with a control character, a quote, a backslash, '<', '>' or '&'";
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!name.empty() && names[j] == name) {
                return "a name given twice";
            }
        }
        names[i] = std::string(name);
        if (end == text.size()) {
            return {};
        }
        at = end + 1;
    }
}

std::string slotName(const SlotNames& names, std::size_t carried) {
    return names[carried].empty() ? "slot" + std::to_string(kCarriedColumns[carried].slot) : names[carried];
}

bool parseDate(std::string_view text, std::int64_t& days) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    const auto number = [text](std::size_t at, std::size_t count, unsigned& value) {
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return true;
    };
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || year == 0) {
        return false;
    }
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{month}, std::chrono::day{day}};
    if (!date.ok()) {
        return false;
    }
    days = std::chrono::sys_days{date}.time_since_epoch().count();
    return true;
}

std::string dumpDateTime(std::int64_t date, std::int64_t microseconds) {
    std::array<char, 2 * kValueLimit> text{};
    TextWriter writer{text.data()};
    writer.dateTime(date, microseconds);
    return {text.data(), writer.p};
}

std::vector<std::size_t> nonZeroReservedSlots(const AttitudeRecord& record) {
    std::vector<std::size_t> slots;
    for (const std::size_t slot : kReservedSlots) {
        if (std::bit_cast<std::uint64_t>(record.slots[slot - 1]) != 0) {
            slots.push_back(slot);
        }
    }
    return slots;
}

std::vector<std::string> checkReservedSlots(ReservedSlotCheck& check, std::uint64_t index,
                                            const AttitudeRecord& record) {
    std::vector<std::string> messages;
    const std::vector<std::size_t> slots = nonZeroReservedSlots(record);
    if (slots.empty()) {
        return messages;
    }
    ++check.records;
    for (const std::size_t slot : slots) {
        if (check.slots++ < kListedFindings) {
            messages.push_back("record " + std::to_string(index) + ": slot " + std::to_string(slot) +
                               " is not zero");
        }
    }
    return messages;
}

std::string reservedSlotMessage(const ReservedSlotCheck& check, std::uint64_t records) {
    if (check.slots <= kListedFindings) {
        return {};
    }
    return "not attitude records (" + std::to_string(check.records) + " of " + std::to_string(records) +
           (records == 1 ? " record" : " records") + (check.records == 1 ? " has" : " have") +
           " non-zero reserved slots)";
}

std::size_t dumpLineCapacity(const DumpLayout& layout) {
    // The columns, the file's "file": and separator, braces and line end.
    return kColumnsRoom + std::max(layout.fileWidth, layout.fileBytes) + 8 + 3;
}

char* writeDumpHeader(char* out, [[maybe_unused]] std::size_t room, const DumpLayout& layout) {
    assert(room >= dumpLineCapacity(layout));
    if (layout.format == DumpFormat::Json) {
        return out; // every JSON line names its fields
    }
    const bool table = layout.format == DumpFormat::Table;
    TextWriter w{out};
    if (layout.withFile) {
        w.put(kFileName);
        if (table) {
            w.spaces(layout.fileWidth - kFileName.size());
        }
        w.put(separator(layout.format));
    }
    for (std::size_t i = 0; i < columnCount(layout); ++i) {
        const DumpColumn& column = columnAt(layout, i);
        if (i != 0) {
            w.put(separator(layout.format));
        }
        char* const start = w.p;
        w.put(columnName(layout, column));
        if (table) {
            w.alignRight(start, column.width);
        }
    }
    w.put('\n');
    assert(static_cast<std::size_t>(w.p - out) <= room);
    return w.p;
}

char* writeDumpLine(char* out, [[maybe_unused]] std::size_t room, const DumpLayout& layout,
                    std::string_view fileField, std::uint64_t index, const AttitudeRecord& record,
                    const LineSeconds& mended, std::int64_t timeOfDay) {
    assert(room >= dumpLineCapacity(layout) &&
           fileField.size() <= std::max(layout.fileWidth, layout.fileBytes));
    const bool table = layout.format == DumpFormat::Table;
    const bool json = layout.format == DumpFormat::Json;
    TextWriter w{out};
    if (json) {
        w.put('{');
    }
    if (layout.withFile) {
        if (json) {
            w.put("\"file\":");
        }
        w.put(fileField);
        if (table) {
            w.spaces(layout.fileWidth - columnsOf(fileField)); // left-aligned
        }
        w.put(separator(layout.format));
    }
    for (std::size_t i = 0; i < columnCount(layout); ++i) {
        const DumpColumn& column = columnAt(layout, i);
        if (i != 0) {
            w.put(separator(layout.format));
        }
        if (json) {
            w.put('"');
            w.put(columnName(layout, column));
            w.put("\":");
        }
        char* const start = w.p;
        w.value(column, layout, index, record, mended, timeOfDay);
        if (table) {
            w.alignRight(start, column.width);
        }
    }
    if (json) {
        w.put('}');
    }
    w.put('\n');
    assert(static_cast<std::size_t>(w.p - out) <= room);
    return w.p;
}

std::string carriedSlotsPhrase() {
    std::string phrase;
    for (std::size_t i = 0; i < kCarriedColumns.size(); ++i) {
        if (i > 0) {
            phrase += i + 1 == kCarriedColumns.size() ? " and " : ", ";
        }
        phrase += std::to_string(kCarriedColumns[i].slot);
    }
    return phrase;
}
