#include "core/attitude_record.hpp"
#include "core/conversion.hpp"
#include "core/kernels/kernel_conversion.hpp"
#include "core/nav_reader.hpp"
#include "core/number/scan_number.hpp"
#include "core/time_span.hpp"
#include "line_maker.hpp"
#include "memory_io.hpp"
#include "reader_events.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

constexpr std::int32_t kDay = -77;

using RecordBytes = std::array<unsigned char, kAttitudeRecordSize>;

// The kernels of the one list that this host runs.
std::vector<const LineKernel*> runnableKernels() {
    std::vector<const LineKernel*> kernels;
    for (const LineKernel* kernel : lineKernels()) {
        if (lineKernelRuns(*kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

// What the reader makes of one line on its own: a complete sample that
// takes the whole line, line feed included, and whose time is not zero; else
// nothing.
struct ReaderLine {
    std::optional<RecordBytes> record;
    double time = 0.0;
};

ReaderLine readerLine(std::string_view line) {
    MemorySource memory{line};
    // Room for the whole line, as a run's buffer has; no more, since this
    // is called for each of many lines (a default buffer each time made the
    // test two hundred times slower under the sanitizers).
    NavInput input(memory.source(), std::max(line.size(), kMinimumInputCapacity));
    NavSample sample;
    ReaderLine byReader;
    // The reader counts a CR LF pair as one byte.
    const std::size_t size = line.size() - (line.ends_with("\r\n") ? 1 : 0);
    if (readNavSample(input, sample) == ReadOutcome::Complete && inputPosition(input) == size &&
        sample.time != 0.0) {
        byReader.record.emplace();
        writeAttitudeRecord(byReader.record->data(), kDay, sample);
        byReader.time = sample.time;
    }
    return byReader;
}

// The common form as the kernels state it, written the plain way: seven
// numbers, spaces and tabs before the first and between each two, then a
// rest of fewer than kRestOfLineLimit bytes before the line feed; each
// number an optional sign, digits with at most one point among them, at
// most 19 of them from the first that is not zero, then optionally an
// exponent marker with a sign and digits, or none; each value zero or a
// normal double, as from_chars reads it; a time that is not zero.
bool isCommonLine(std::string_view line) {
    if (line.empty() || line.back() != '\n') {
        return false;
    }
    line.remove_suffix(1);
    const auto is = [&](std::size_t at, std::string_view set) {
        return at < line.size() && set.find(line[at]) != std::string_view::npos;
    };
    const std::string_view digits = "0123456789";
    std::size_t at = 0;
    while (is(at, " \t")) {
        ++at;
    }
    for (int column = 0; column < 7; ++column) {
        if (column > 0) {
            if (!is(at, " \t")) {
                return false;
            }
            while (is(at, " \t")) {
                ++at;
            }
        }
        const std::size_t start = at;
        at += is(at, "+-") ? 1u : 0u;
        int count = 0;
        int significant = 0;
        bool point = false;
        for (; is(at, digits) || (!point && is(at, ".")); ++at) {
            point = point || line[at] == '.';
            count += line[at] != '.' ? 1 : 0;
            significant += line[at] != '.' && (significant > 0 || line[at] != '0') ? 1 : 0;
        }
        if (count < 1 || significant > 19) {
            return false;
        }
        if (is(at, "eE")) {
            ++at;
            at += is(at, "+-") ? 1u : 0u;
            while (is(at, digits)) {
                ++at;
            }
        }
        double value = 0.0;
        const auto result =
            std::from_chars(line.data() + start + (line[start] == '+' ? 1 : 0), line.data() + at, value);
        if (result.ec != std::errc{} || (value != 0.0 && !std::isnormal(value)) ||
            (column == 0 && value == 0.0)) {
            return false;
        }
    }
    return line.size() - at < kRestOfLineLimit;
}

// Where the seventh number of a line of the common form ends, as the reader
// reads it (by the scanner, from the seventh word's start): the line's rest
// starts there.
std::size_t numbersEndOf(std::string_view line) {
    std::size_t at = 0;
    for (int word = 0; word < 7; ++word) {
        while (line[at] == ' ' || line[at] == '\t') {
            ++at;
        }
        if (word < 6) {
            while (line[at] != ' ' && line[at] != '\t') {
                ++at;
            }
        }
    }
    return static_cast<std::size_t>(scanNumber(line.data() + at, line.data() + line.size()).end -
                                    line.data());
}

struct LineCase {
    std::size_t offset; // in the text
    std::size_t size;
    bool common;
    ReaderLine byReader;
    std::size_t numbersEnd = 0; // in the line, where common
};

LineCase lineCaseOf(std::size_t offset, std::string_view line) {
    const bool common = isCommonLine(line);
    return {offset, line.size(), common, readerLine(line), common ? numbersEndOf(line) : 0};
}

// The kernel's three conversions: whole records, over blank ones, and over
// blank ones telling each line's ends.
enum class KernelCall { whole, overBlank, told };

// Runs the kernel over the whole text as a reader would: from each place it
// stops, the reader takes one line, then the kernel goes on. Each call
// gets a random room, and the text is copied into storage of exactly its
// size, so that a read beyond it shows under the sanitizers.
// Over blank records, as a run writes them, every field that is not the
// blank's is written: the output holds a blank with other records' fields.
// Told, each line's ends are its line feed and its seventh number's end.
void expectKernelMatchesReader(const LineKernel& kernel, const std::string& text,
                               const std::vector<LineCase>& lines, std::mt19937_64& random, KernelCall call) {
    SCOPED_TRACE(kernel.name);
    SCOPED_TRACE(call == KernelCall::whole       ? "whole records"
                 : call == KernelCall::overBlank ? "over blank records"
                                                 : "over blank records, told");
    const RecordForm form = call == KernelCall::whole ? RecordForm::whole : RecordForm::overBlank;
    const auto storage = std::make_unique<char[]>(text.size());
    std::memcpy(storage.get(), text.data(), text.size());
    const char* const first = storage.get();
    const char* const last = first + text.size();
    std::vector<unsigned char> out(64 * kAttitudeRecordSize);
    std::vector<LineEnds> ends(64);
    TimeSpan span;
    TimeSpan expectedSpan;
    std::size_t line = 0;
    while (line < lines.size()) {
        const std::size_t room = 1 + random() % 64;
        if (form == RecordForm::overBlank) {
            const auto blank = blankRecord(kDay);
            for (std::size_t i = 0; i < room; ++i) {
                unsigned char* const record = out.data() + i * kAttitudeRecordSize;
                std::memcpy(record, blank.data(), kAttitudeRecordSize);
                writeSampleFields(record, {-1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5}); // another record's
            }
        }
        const char* const from = first + lines[line].offset;
        const KernelStop stop =
            call == KernelCall::told
                ? convertCommonLinesTold(kernel, from, last, out.data(), room, kDay, span, ends.data())
                : convertCommonLines(kernel, from, last, out.data(), room, kDay, span, form);
        ASSERT_LE(stop.records, room);
        for (std::size_t i = 0; i < stop.records; ++i, ++line) {
            const LineCase& converted = lines[line];
            const std::string_view lineText(text.data() + converted.offset, converted.size);
            ASSERT_TRUE(converted.common) << "took a line not of the common form: " << lineText;
            ASSERT_TRUE(converted.byReader.record.has_value())
                << "the reader takes it otherwise: " << lineText;
            ASSERT_EQ(std::memcmp(out.data() + i * kAttitudeRecordSize, converted.byReader.record->data(),
                                  kAttitudeRecordSize),
                      0)
                << "record differs for " << lineText;
            if (call == KernelCall::told) {
                const std::size_t start = converted.offset - lines[line - i].offset;
                ASSERT_EQ(ends[i].feed, start + converted.size - 1) << lineText;
                ASSERT_EQ(ends[i].numbers, start + converted.numbersEnd) << lineText;
            }
            include(expectedSpan, converted.byReader.time);
        }
        const std::size_t stopOffset = line < lines.size() ? lines[line].offset : text.size();
        ASSERT_EQ(stop.stop, first + stopOffset);
        if (line < lines.size() && stop.records < room) {
            ASSERT_FALSE(lines[line].common) << "left a line of the common form: "
                                             << std::string_view(text.data() + stopOffset, lines[line].size);
            ++line; // the reader's
        }
    }
    EXPECT_EQ(spanLine(span), spanLine(expectedSpan));
    EXPECT_EQ(span.minTime, expectedSpan.minTime);
    EXPECT_EQ(span.maxTime, expectedSpan.maxTime);
}

TEST(LineKernel, EveryKernelConvertsTheCommonLinesAsTheReaderDoes) {
    std::mt19937_64 random(20261215);
    LineMaker maker(7);
    std::size_t common = 0;
    std::size_t total = 0;
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::vector<LineCase> lines;
        for (int i = 0; i < 300; ++i) {
            std::string line = maker.line();
            LineCase lineCase = lineCaseOf(text.size(), line);
            // What the kernel converts, the reader converts alike:
            // this is what makes the common form safe to take fast.
            if (lineCase.common) {
                ASSERT_TRUE(lineCase.byReader.record.has_value())
                    << "common but refused by the reader: " << line;
            }
            common += lineCase.common ? 1 : 0;
            text += line;
            lines.push_back(lineCase);
        }
        total += lines.size();
        for (const LineKernel* kernel : runnableKernels()) {
            for (const KernelCall call : {KernelCall::whole, KernelCall::overBlank, KernelCall::told}) {
                expectKernelMatchesReader(*kernel, text, lines, random, call);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
    // Both kinds of line are well represented.
    EXPECT_GT(common, total / 3);
    EXPECT_LT(common, total * 9 / 10);
}

// Lines of the vector readings' forms among lines that they refuse, in the
// patterns that a vector kernel meets them in: one refused line between
// taken ones, refused lines in runs of every length up to beyond a batch
// (where the scalar reference takes lines without trying the readings
// first), lines with a rest (more entries in the index than the others), and
// aligned lines after plain ones. Each line is located by the line feed of
// the one before, and every record is the reader's.
TEST(LineKernel, MixedFormsGiveTheReadersRecords) {
    const std::vector<std::string> forms = {
        "12.5 52.123456789 13.987654321 1234.56 +1.2345 0.456 271.234\n",             // plain
        "12.5 52.123456789 13.987654321 1234.56 +1.2345 0.456 271.234 52.12345678\n", // a rest
        "12.5 5.2123456789012345e+01 1.3987654321e1 1234.56 1.2345 0.456 271.234\n",  // exponents
        "12.5\t52.123456789\t13.987654321\t1234.56\t+1.2345\t0.456\t271.234\n",       // tabs
        "  12.5    52.123456789 13.987654321  1234.56 +1.2345   0.456 271.234\n",     // aligned
        "12.500000000000001 52.123456789012345 13.9876543210123 1234.56 1 2 3\n",     // 17 digits
    };
    std::mt19937_64 random(20261217);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        std::vector<LineCase> lines;
        std::size_t form = 0;
        std::size_t run = 0;
        while (text.size() < 20000) {
            if (run == 0) {
                form = random() % forms.size();
                run = 1 + random() % (round % 2 == 0 ? 3 : 50);
            }
            --run;
            lines.push_back(lineCaseOf(text.size(), forms[form]));
            text += forms[form];
        }
        for (const LineKernel* kernel : runnableKernels()) {
            for (const KernelCall call : {KernelCall::whole, KernelCall::overBlank, KernelCall::told}) {
                expectKernelMatchesReader(*kernel, text, lines, random, call);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(LineKernel, LinesOfTheFormThatNeedCare) {
    const std::string cases[] = {
        "-0.000 1 2 3 4 5 6\n",                   // a zero time is the reader's
        "0 1 2 3 4 5 6\n",                        //
        "1 -0 -0.0 +0 -.0 0. -0.\n",              // negative zeros carried as they stand
        "999999999999999 1 2 3 4 5 6\n",          // 15 digits, and one beyond:
        "9999999999999999 1 2 3 4 5 6\n",         //
        "0.000000000000001 1 2 3 4 5 6\n",        // 15 digits after the point
        "1 9007199254740993 2 3 4 5 6\n",         // 2^53 + 1, 16 digits
        "1 .5 5. +.5 -5. 0.1 -123456789012345\n", // points at either end
        "1 -12345678901234.5 2 3 4 5 6\n",        // the longest number of the form
        "1\t2\t3\t4\t5\t6\t7\n",                  // tabs
        "  12.5   1\t\t2 \t3    4 5 -6\n",        // aligned columns
        "1 2 3 4 5 6 7 8\n",                      // rests of line, which the reader throws away
        "1 2 3 4 5 6 7x\n",                       //
        "1 2 3 4 5 6 7.5.3\n",                    //
        "1 2 3 4 5 6 7" + std::string(kRestOfLineLimit - 1, ' ') + "\n", // the longest rest,
        "1 2 3 4 5 6 7" + std::string(kRestOfLineLimit, ' ') + "\n",     // and one beyond it
        "1 2e- 3 4 5 6 7\n",                                             // a marker that no digit follows: 2
        "1 2e 3E+2 -0e5 4.5e-3 .5e1 7.e0\n",                             // exponents,
        "1 2e0001 3e+999 4 5 6 7\n",                                     // too long or beyond the range,
        "1 2 3 4 5 6 1e-320\n",                                          // or a subnormal value
        "0.000000000000000001 1 2 3 4 5 6\n",                            // 19 digits with the zeros,
        "0.0000000000000000001 1 2 3 4 5 6\n",                           // and 20
        "1 9999999999999999999 -1.999999999999999999e-7 4 5 6 7\n",      // 19 digits at both ends
        std::string(15, ' ') + "12.5" + std::string(15, '\t') + "1 2 3 4 5 6\n", // runs of 15 blanks,
        std::string(16, ' ') + "12.5 1" + std::string(17, ' ') + "2 3 4 5 6\n",  // and longer ones
    };
    for (const LineKernel* kernel : runnableKernels()) {
        SCOPED_TRACE(kernel->name);
        for (const std::string& text : cases) {
            SCOPED_TRACE(text);
            // Enough lines before it that the vector kernels reach it in full
            // stride, not only in the scalar tail.
            std::string before;
            while (before.size() < 300) {
                before += "12.5 1 2 3 4 5 6\n";
            }
            const std::string lines = before + text + before;
            std::vector<unsigned char> out(64 * kAttitudeRecordSize);
            TimeSpan span;
            const ReaderLine byReader = readerLine(text);
            const KernelStop stop = convertCommonLines(*kernel, lines.data(), lines.data() + lines.size(),
                                                       out.data(), 64, kDay, span);
            const std::size_t beforeLines = before.size() / 17;
            if (isCommonLine(text)) {
                ASSERT_TRUE(byReader.record.has_value());
                ASSERT_EQ(stop.records, 2 * beforeLines + 1);
                ASSERT_EQ(std::memcmp(out.data() + beforeLines * kAttitudeRecordSize, byReader.record->data(),
                                      kAttitudeRecordSize),
                          0);
            } else {
                EXPECT_EQ(stop.records, beforeLines);
                EXPECT_EQ(stop.stop, lines.data() + before.size());
            }
        }
    }
}

// A whole run with each kernel gives the run without one, whatever the read
// size and the buffer: lines cut by the buffer's edge, lines the kernel
// leaves, a sample across lines and a failed number at the end.
TEST(LineKernel, RunsWithEachKernelAreTheRunWithoutOne) {
    LineMaker maker(11);
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += maker.line();
    }
    text += "1 2 3\n4 5 6 7\n12.5 1 2 3 4 5 6\n1 2 x\n";
    for (const std::size_t capacity :
         {std::size_t{64}, std::size_t{100}, std::size_t{1000}, std::size_t{5000}}) {
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", reads of " << chunk);
            const auto run = [&](const LineKernel* kernel) {
                MemorySource memory{text, chunk};
                NavInput input(memory.source(), capacity);
                MemorySink sink;
                OutputBuffer output(sink.sink(), 5 * kAttitudeRecordSize);
                TimeSpan span;
                const ConversionResult result = convertWithKernel(input, output, kDay, span, kernel);
                return std::tuple(result.outcome, result.records, result.inputFault.line, sink.bytes,
                                  spanLine(span));
            };
            const auto byReader = run(nullptr);
            ASSERT_EQ(std::get<0>(byReader), ConversionOutcome::Malformed);
            for (const LineKernel* kernel : runnableKernels()) {
                SCOPED_TRACE(kernel->name);
                EXPECT_EQ(run(kernel), byReader);
            }
        }
    }
}

// Lines with a rest after their seventh number, runs of them in each shape:
// every kernel takes them all, and so gives the records of the run without
// one; only a rest too long for the reader to throw away is left to it.
TEST(LineKernel, EveryKernelTakesLinesWithARest) {
    const auto repeat = [](const std::string& line, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += line;
        }
        return text;
    };
    const std::string longRest = "12.5 1 2 3 4 5 6" + std::string(kRestOfLineLimit, ' ') + "\n";
    const std::string text =
        repeat("12.5 1 2 3 4 5 6 8\n", 300) + "12.5 1 2 3 4 5 6\n" + repeat("12.5 1 2 3 4 5 6 8 9\n", 200) +
        repeat("12.5 1 2 3 4 5 6 # a b c\n", 100) + repeat("12.5\t1  2 3 4 5 6\t\t8\n", 100) + longRest +
        repeat("12.5 1 2 3 4 5 6 8\n", 100);
    const std::size_t before = text.find(longRest);
    const std::size_t linesBefore = 701;
    for (const LineKernel* kernel : runnableKernels()) {
        SCOPED_TRACE(kernel->name);
        const auto storage = std::make_unique<char[]>(text.size());
        std::memcpy(storage.get(), text.data(), text.size());
        std::vector<unsigned char> out(1000 * kAttitudeRecordSize);
        TimeSpan span;
        const KernelStop stop = convertCommonLines(*kernel, storage.get(), storage.get() + text.size(),
                                                   out.data(), 1000, kDay, span);
        EXPECT_EQ(stop.records, linesBefore);
        EXPECT_EQ(stop.stop, storage.get() + before);
        const auto run = [&](const LineKernel* road) {
            MemorySource memory{text};
            NavInput input(memory.source());
            MemorySink sink;
            OutputBuffer output(sink.sink(), kDefaultOutputCapacity);
            TimeSpan runSpan;
            const ConversionResult result = convertWithKernel(input, output, kDay, runSpan, road);
            return std::tuple(result.outcome, result.records, sink.bytes);
        };
        EXPECT_EQ(run(kernel), run(nullptr));
    }
}

#ifndef _WIN32
// Lines that end where an unreadable page begins: a kernel that loads one
// byte beyond its lines stops the test with SIGSEGV. Each shape that a
// kernel reads its own way, in lines of every length up to the page's end.
TEST(LineKernel, NoKernelReadsBeyondItsLines) {
    const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 4 * pageSize;
    void* const mapped =
        ::mmap(nullptr, size + pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const first = static_cast<char*>(mapped);
    ASSERT_EQ(::mprotect(first + size, pageSize, PROT_NONE), 0);
    const std::string shapes[] = {
        "12.5 1 2 3 4 5 6\n",
        "  12.5\t 1    2 3 4 5 6\n",
        "12.500000000000001 1.2345678901234567e-5 2 3 4 5 6\n",
        "1 2 3 4 5 6 7e1\n12.5 1 2 3 4 5 6\n", // a long line, and a line shorter than its load
        "12.5 1 2 3 4 5 6 8\n",
        "12.5 1 2 3 4 5 6 " + std::string(100, 'r') + "\n",
    };
    for (const LineKernel* kernel : runnableKernels()) {
        SCOPED_TRACE(kernel->name);
        for (const std::string& shape : shapes) {
            SCOPED_TRACE(shape);
            for (std::size_t count = 1; count <= 300 && count * shape.size() <= size; ++count) {
                char* const at = first + size - count * shape.size();
                for (std::size_t i = 0; i < count; ++i) {
                    std::copy(shape.begin(), shape.end(), at + i * shape.size());
                }
                const auto lines = count * static_cast<std::size_t>(std::ranges::count(shape, '\n'));
                std::vector<unsigned char> out(lines * kAttitudeRecordSize);
                TimeSpan span;
                const KernelStop stop =
                    convertCommonLines(*kernel, at, first + size, out.data(), lines, kDay, span);
                ASSERT_EQ(stop.records, lines);
            }
        }
    }
    ::munmap(mapped, size + pageSize);
}
#endif

// A fault after lines that the kernels take names its own line, whichever
// kernel ran: the kernels refuse the bytes next to the digits, and a sample
// that runs over two lines, which the reader reads as one sample of two
// lines, so that the lines counted stay true.
TEST(LineKernel, AFaultAfterKernelLinesNamesItsLine) {
    std::string lines; // 40 lines of the common form
    for (int i = 0; i < 40; ++i) {
        lines += "12.5 1 2 3 4 5 6\n";
    }
    struct Case {
        std::string text;
        std::uint64_t records;
        std::uint64_t line;
        std::string faultText;
    };
    const Case cases[] = {
        {lines + "12.5 1:5 2 3 4 5 6\n" + lines, 40, 41, ":5"},
        {lines + "12.5 1/5 2 3 4 5 6\n" + lines, 40, 41, "/5"},
        {lines + "12.5 9: 2 3 4 5 6\n" + lines, 40, 41, ":"},
        {lines + "12.5 1 2\n3 4 5 6\n12.5 1 2 x 4 5 6\n" + lines, 41, 43, "x"},
        {lines + "12.5 1 2 3 4 5\n6\n" + lines + "12.5 x\n" + lines, 81, 83, "x"},
        {lines + "12.5\n1 2 3 4 5 6\n" + lines + lines + "1 2 3 4 5 6 x\n", 121, 123, "x"},
    };
    for (const Case& c : cases) {
        std::vector<const LineKernel*> roads = runnableKernels();
        roads.push_back(nullptr);
        for (const LineKernel* road : roads) {
            SCOPED_TRACE(road != nullptr ? road->name : "no kernel");
            SCOPED_TRACE(c.faultText + " at line " + std::to_string(c.line));
            MemorySource memory{c.text};
            NavInput input(memory.source());
            MemorySink sink;
            OutputBuffer output(sink.sink(), kDefaultOutputCapacity);
            TimeSpan span;
            const ConversionResult result = convertWithKernel(input, output, kDay, span, road);
            EXPECT_EQ(result.outcome, ConversionOutcome::Malformed);
            EXPECT_EQ(result.records, c.records);
            EXPECT_EQ(sink.bytes.size(), c.records * kAttitudeRecordSize);
            EXPECT_EQ(result.inputFault.line, c.line);
            EXPECT_EQ(result.inputFault.text, c.faultText);
        }
    }
}

// The list: the scalar reference last, which runs everywhere; names that
// tell the kernels apart; the chosen kernel the first that runs here, or the
// one a build forces.
TEST(LineKernel, TheListAndTheChoice) {
    const auto kernels = lineKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.back()->name, "scalar");
    EXPECT_TRUE(lineKernelRuns(*kernels.back()));
    for (const LineKernel* kernel : kernels) {
        EXPECT_EQ(lineKernelNamed(kernel->name), kernel);
    }
    EXPECT_EQ(lineKernelNamed("none"), nullptr);
#ifdef TRELVO_FORCED_LINE_KERNEL
    if (std::string_view(TRELVO_FORCED_LINE_KERNEL) == "none") {
        EXPECT_EQ(chosenLineKernel(), nullptr);
        return;
    }
    const LineKernel* forced = lineKernelNamed(TRELVO_FORCED_LINE_KERNEL);
    ASSERT_NE(forced, nullptr) << "no kernel is named " << TRELVO_FORCED_LINE_KERNEL;
    if (lineKernelRuns(*forced)) {
        EXPECT_EQ(chosenLineKernel(), forced);
        return;
    }
#endif
    EXPECT_EQ(chosenLineKernel(), runnableKernels().front());
}

} // namespace

namespace {

// A rest of one blank and letters, which the vector reading takes, one
// character short of the reader's limit and at it: every kernel takes the
// shorter and leaves the other to the reader, wherever the line falls in
// the chunks that the vector kernel indexes.
TEST(LineKernel, ARestAtTheReadersLimitIsLeftToTheReader) {
    const std::string common = "12.5 1 2 3 4 5 6 8\n";
    for (const std::size_t rest : {kRestOfLineLimit - 1, kRestOfLineLimit}) {
        SCOPED_TRACE(rest);
        const std::string line = "12.5 1 2 3 4 5 6 " + std::string(rest - 1, 'r') + "\n";
        for (std::size_t before = 1; before <= 300; before += 13) {
            std::string text;
            for (std::size_t i = 0; i < before; ++i) {
                text += common;
            }
            text += line;
            for (int i = 0; i < 50; ++i) {
                text += common;
            }
            const std::size_t lines = before + 51;
            for (const LineKernel* kernel : runnableKernels()) {
                SCOPED_TRACE(kernel->name);
                const auto storage = std::make_unique<char[]>(text.size());
                std::memcpy(storage.get(), text.data(), text.size());
                std::vector<unsigned char> out(lines * kAttitudeRecordSize);
                TimeSpan span;
                const KernelStop stop = convertCommonLines(
                    *kernel, storage.get(), storage.get() + text.size(), out.data(), lines, kDay, span);
                ASSERT_EQ(stop.records, rest < kRestOfLineLimit ? lines : before) << before;
            }
        }
    }
}

} // namespace
