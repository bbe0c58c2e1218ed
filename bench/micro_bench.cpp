// Micro-benchmarks of the hot loop: the reader on in-memory text, the
// record encoder, the whole conversion into a sink that drops its bytes, and
// each line kernel on its own.

#include "core/attitude_record.hpp"
#include "core/conversion.hpp"
#include "core/kernels/kernel_conversion.hpp"
#include "core/nav_reader.hpp"
#include "nav_text.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the 100000 lines on the first call and hands out the same string after that. Each
// benchmark calls it before its timed loop, so generating the text is not measured. The item
// counts below repeat the 100000 and must change with it.
const std::string& sampleText() {
    static const std::string text = [] {
        NavTextGenerator generator(13.5);
        std::string t;
        for (int i = 0; i < 100000; ++i) {
            generator.appendLine(t);
        }
        return t;
    }();
    return text;
}

// Reads from a string that it points to and does not own. The position carries over from read to
// read, so each pass over the text needs a new source.
struct StringSource {
    const std::string* text;
    std::size_t position = 0;
    static int read(void* context, char* destination, std::size_t size, std::size_t& got) {
        auto& self = *static_cast<StringSource*>(context);
        // With 10 bytes left and a size of 64, this read gives 10 and the next gives 0. A got of 0
        // with a return of 0 marks the end, as readFile does for a file.
        got = std::min(size, self.text->size() - self.position);
        std::memcpy(destination, self.text->data() + self.position, got);
        self.position += got;
        return 0;
    }
};

// Returns 0, as writeFile does on success, so the conversion goes on and no output cost is
// measured.
int dropBytes(void*, const unsigned char*, std::size_t) {
    return 0;
}

void readSamples(benchmark::State& state) {
    const std::string& text = sampleText();
    for (auto _ : state) {
        // Made anew in each iteration: a source left at the end of the text would give the next
        // pass nothing to read.
        StringSource source{&text};
        NavInput input({&StringSource::read, &source});
        NavSample sample;
        std::size_t count = 0;
        while (readNavSample(input, sample) == ReadOutcome::Complete) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(readSamples);

void encodeRecords(benchmark::State& state) {
    std::vector<NavSample> samples;
    for (int i = 0; i < 1000; ++i) {
        // Steps of one 50 Hz sample in hours, 50 * 3600 = 180000 to the hour: sample 180 is at
        // 13.501.
        const double t = 13.5 + i / 180000.0;
        samples.push_back({t, 52.1 + i * 1e-7, 13.9, 1234.5, -0.25 * i, 1.5, 271.0});
    }
    // Exactly one record's room for each sample, so p must advance by the record size and no more.
    std::vector<unsigned char> out(samples.size() * kAttitudeRecordSize);
    for (auto _ : state) {
        unsigned char* p = out.data();
        for (const NavSample& s : samples) {
            writeAttitudeRecord(p, 123, s);
            p += kAttitudeRecordSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(samples.size()) * state.iterations());
}
BENCHMARK(encodeRecords);

// The whole conversion into memory: with the line kernel the run chooses, and
// (argument 0) with the reader alone.
void convertAll(benchmark::State& state) {
    const std::string& text = sampleText();
    const LineKernel* const kernel = state.range(0) != 0 ? chosenLineKernel() : nullptr;
    for (auto _ : state) {
        StringSource source{&text};
        NavInput input({&StringSource::read, &source});
        // Input, output and span are new in each pass, so their setup is part of the measured
        // time.
        OutputBuffer output({&dropBytes, nullptr}, kDefaultOutputCapacity);
        TimeSpan span;
        benchmark::DoNotOptimize(convertWithKernel(input, output, 123, span, kernel));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(convertAll)->Arg(1)->Arg(0);

// Each line kernel on the text in memory, into an output buffer of the run's
// size: the argument is its place in the list of kernels; where the host
// runs it.
void lineKernel(benchmark::State& state) {
    const LineKernel& kernel = *lineKernels()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(kernel.name));
    if (!lineKernelRuns(kernel)) {
        state.SkipWithError("this host does not run the kernel");
        return;
    }
    const std::string& text = sampleText();
    std::vector<unsigned char> out(kDefaultOutputCapacity);
    // Room counts whole records, not bytes. Each call below writes from the buffer's start again,
    // over the records of the call before.
    const std::size_t room = out.size() / kAttitudeRecordSize;
    for (auto _ : state) {
        TimeSpan span;
        const char* line = text.data();
        const char* const last = text.data() + text.size();
        while (line != last) {
            const char* const stop = convertCommonLines(kernel, line, last, out.data(), room, 123, span).stop;
            // A call that takes no line would leave line where it is and the loop would never end.
            if (stop == line) {
                state.SkipWithError("a line not of the common form");
                return;
            }
            line = stop;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
// DenseRange includes both ends, hence the - 1: four kernels would give the arguments 0 to 3, each
// a valid index into lineKernels().
BENCHMARK(lineKernel)->DenseRange(0, static_cast<int>(lineKernels().size()) - 1);

} // namespace

BENCHMARK_MAIN();
