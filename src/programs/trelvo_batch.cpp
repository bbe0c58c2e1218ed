// trelvo-batch [OPTION]... DAY FILE...: converts a folder of navigation
// texts, each into NAME.bin, with the record of every whole sample and its
// day, and tells for each file what it left out; --report joins the JSON
// lines of several runs into one verdict.

#include "batch/batch_report.hpp"
#include "batch/file_conversion.hpp"
#include "cli/command_line.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "cli/output_refusals.hpp"
#include "core/attitude_record.hpp"
#include "core/byte_io.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kHelp =
    "Usage: trelvo-batch [OPTION]... DAY FILE...\n"
    "  or:  trelvo-batch [--json] --report FILE.jsonl...\n"
    "Convert navigation texts as trelvo does, each FILE into NAME.bin beside it\n"
    "(NAME: FILE without its last extension): the record of every whole sample,\n"
    "one per line, with the day DAY, DAY+1 after the first midnight crossing,\n"
    "DAY+2 after a second. Malformed lines, lines with fewer than seven numbers,\n"
    "headers and comments are left out and counted. One line per file, in the\n"
    "order given (verdict, records written, lines left out with the first few\n"
    "line numbers and why, days, gaps, steps back), then one for the batch.\n"
    "Each output is written under a temporary name and renamed when whole; a\n"
    "file whose output is up to date (the manifest .trelvo-batch in the output\n"
    "folder says so) is skipped.\n"
    "\n"
    "      --out=DIR    write the outputs and the manifest in DIR\n"
    "      --force      convert every file, even one whose output is up to date\n"
    "      --jobs=N     convert N files at a time (default: the machine's cores)\n"
    "      --json       one JSON object per file and line, every key always there\n"
    "      --report     join the --json lines of earlier runs, in the files given,\n"
    "                   into the batch's line and status\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status: 0 if every text was converted whole, line by line, with no\n"
    "gap, step back or repeated time; 3 if something in a file needs a look;\n"
    "2 if a file could not be read or its output written; 1 for a wrong command\n"
    "line; 128 + N when signal N interrupted the batch.\n";

constexpr std::string_view kManifestName = ".trelvo-batch";

void message(std::string_view file, std::string_view problem, std::uint64_t line = 0) {
    (void)writeText(StandardStream::Error, messageLine("trelvo-batch", file, line, problem));
}

int usageError(const std::string& problem) {
    (void)writeText(StandardStream::Error,
                    "trelvo-batch: " + problem + "\nTry 'trelvo-batch --help' for more information.\n");
    return kStatusUsage;
}

std::size_t nameStart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The output of a text: NAME.bin in outDir, or beside the text.
std::string outputPath(std::string_view text, const std::string& outDir) {
    const std::size_t start = nameStart(text);
    std::string_view name = text.substr(start);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
        name = name.substr(0, dot);
    }
    const std::string folder = outDir.empty() ? std::string(text.substr(0, start))
                               : outDir.back() == '/' || outDir.back() == '\\' ? outDir
                                                                               : outDir + "/";
    return folder + std::string(name) + ".bin";
}

// A file's entry in its output folder's manifest: what its output was made
// of, so that a later run tells whether it is up to date.
struct ManifestEntry {
    std::string text;
    FileStamp textStamp;
    std::int32_t day = 0;
    std::uint64_t outputSize = 0;
    // What its line said then.
    Verdict verdict = Verdict::Ok;
    std::array<std::uint64_t, 7> counts{}; // records, left out, days, gaps, steps back, repeated, long lines
    bool operator==(const ManifestEntry&) const = default;
};

std::array<std::uint64_t, 7> countsOf(const FileSummary& s) {
    return {s.records, s.leftOut, s.days, s.gaps, s.stepsBack, s.repeated, s.longLines};
}

FileSummary summaryOf(const std::string& text, const ManifestEntry& entry) {
    FileSummary s;
    s.name = text;
    s.skipped = true;
    s.verdict = entry.verdict;
    s.firstDay = entry.day;
    const auto& c = entry.counts;
    s.records = c[0];
    s.leftOut = c[1];
    s.days = c[2];
    s.gaps = c[3];
    s.stepsBack = c[4];
    s.repeated = c[5];
    s.longLines = c[6];
    return s;
}

// The manifest of one folder, by output name: one line each,
// "OUTPUT\tTEXT\tSIZE\tTIME\tDAY\tOUTPUT_SIZE\tVERDICT" and the counts.
struct Manifest {
    std::map<std::string, ManifestEntry> entries;
    bool changed = false;
};

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) {
            return out;
        }
        at = tab + 1;
    }
}

template <typename T> bool number(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A manifest that cannot be read, or a line of it that is not one, is as
// good as none: the files it would have named are converted again.
Manifest readManifest(const std::string& path) {
    Manifest manifest;
    File file;
    if (openForReading(path, file) != 0) {
        return manifest;
    }
    std::string text;
    char buffer[1 << 14];
    for (std::size_t got = 0; readSome(file, buffer, sizeof buffer, got) == 0 && got != 0;) {
        text.append(buffer, got);
    }
    (void)closeFile(file);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::vector<std::string_view> f = fields(std::string_view(text).substr(at, end - at));
        at = end + 1;
        ManifestEntry entry;
        bool read = f.size() == 7 + entry.counts.size() && number(f[2], entry.textStamp.size) &&
                    number(f[3], entry.textStamp.modified) && number(f[4], entry.day) &&
                    number(f[5], entry.outputSize);
        for (std::size_t i = 0; read && i < entry.counts.size(); ++i) {
            read = number(f[7 + i], entry.counts[i]);
        }
        if (!read) {
            continue;
        }
        entry.text = f[1];
        entry.verdict = f[6] == "ok" ? Verdict::Ok : Verdict::Findings;
        manifest.entries[std::string(f[0])] = entry;
    }
    return manifest;
}

int writeManifest(const std::string& path, const Manifest& manifest) {
    std::string text;
    for (const auto& [output, e] : manifest.entries) {
        text += output + "\t" + e.text + "\t" + std::to_string(e.textStamp.size) + "\t" +
                std::to_string(e.textStamp.modified) + "\t" + std::to_string(e.day) + "\t" +
                std::to_string(e.outputSize) + "\t" + std::string(verdictWord(e.verdict));
        for (const std::uint64_t count : e.counts) {
            text += '\t';
            text += std::to_string(count);
        }
        text += "\n";
    }
    const std::string temporary = path + ".new";
    File file;
    int error = openForWriting(temporary, file);
    std::size_t written = 0;
    if (error == 0) {
        error = truncateFile(file, 0);
    }
    if (error == 0) {
        error = writeAll(file, text.data(), text.size(), written);
    }
    if (const int closeError = file.isOpen() ? closeFile(file) : 0; error == 0) {
        error = closeError;
    }
    if (error == 0) {
        error = renameReplacing(temporary, path);
    }
    if (error != 0) {
        (void)removeFile(temporary);
    }
    return error;
}

// One file of the batch.
struct Job {
    std::string text;
    std::string output;
    std::string folder; // the output's, where its manifest is
    std::string outputName;
    FileStamp stamp;
    bool stamped = false;
    std::string duplicateOf; // an earlier file with the same output
    FileSummary summary;
    ManifestEntry entry; // of a converted file
    bool converted = false;
};

struct Batch {
    std::int32_t day = 0;
    bool force = false;
    std::vector<Job> jobs;
    std::map<std::string, Manifest> manifests; // by folder; read before the jobs run
};

// Where a job's output is written until it is whole: in the same folder, so
// that the rename is one step.
std::string temporaryPath(const Job& job) {
    return job.folder + "." + job.outputName + ".trelvo-batch-part";
}

int readText(void* context, char* destination, std::size_t size, std::size_t& got) {
    if (interruption() != 0) {
        got = 0;
        return EINTR;
    }
    return readSome(*static_cast<const File*>(context), destination, size, got);
}

int writeRecords(void* context, const unsigned char* data, std::size_t size) {
    if (interruption() != 0) {
        return EINTR;
    }
    std::size_t written = 0;
    return writeAll(*static_cast<const File*>(context), data, size, written);
}

FileSummary failed(const Job& job, std::string_view file, std::string reason) {
    FileSummary summary;
    summary.name = job.text;
    summary.failedFile = file;
    summary.failure = std::move(reason);
    return summary;
}

// Converts one text into its output, under a temporary name renamed when
// whole; a file that fails or is interrupted leaves no output of its own.
void convertJob(const Batch& batch, Job& job) {
    if (!job.duplicateOf.empty()) {
        job.summary = failed(job, job.output, "the output of " + escaped(job.duplicateOf) + " too");
        return;
    }
    File input;
    FileIdentity identity;
    int error = openForReading(job.text, input);
    if (error == 0) {
        error = identify(input, identity);
    }
    if (error == 0 && identity.kind == FileKind::Directory) {
        error = EISDIR;
    }
    if (error == 0 && isUnreadableStandardInput(identity)) {
        error = EBADF;
    }
    if (error != 0) {
        job.summary = failed(job, {}, systemReason(error));
        return;
    }
    if (!batch.force && job.stamped) {
        const Manifest& manifest = batch.manifests.at(job.folder);
        const auto found = manifest.entries.find(job.outputName);
        FileStamp outputStamp;
        if (found != manifest.entries.end() && found->second.text == job.text &&
            found->second.textStamp == job.stamp && found->second.day == batch.day &&
            stampOf(job.output, outputStamp) == 0 && outputStamp.size == found->second.outputSize) {
            job.summary = summaryOf(job.text, found->second);
            return;
        }
    }
    // The output as trelvo refuses it (the text itself, a standard stream),
    // before anything is written.
    {
        File existing;
        FileIdentity outputIdentity;
        const OutputCheck check =
            openOutputChecked(job.output, identity, "the batch's lines", existing, outputIdentity);
        if (check.error != 0) {
            job.summary = failed(job, job.output, systemReason(check.error));
            return;
        }
        if (check.refused()) {
            job.summary = failed(job, job.output, check.refusal);
            return;
        }
    }
    const std::string temporary = temporaryPath(job);
    File output;
    error = openForWriting(temporary, output);
    if (error == 0) {
        error = truncateFile(output, 0);
    }
    if (error != 0) {
        job.summary = failed(job, temporary, systemReason(error));
        return;
    }
    FileConversion conversion = convertWholeSamples({readText, &input}, {writeRecords, &output}, batch.day);
    (void)closeFile(input);
    int closeError = closeFile(output);
    CheckReport& report = conversion.report;
    if (interruption() != 0) {
        (void)removeFile(temporary);
        job.summary = failed(job, {}, "interrupted by " + signalName(interruption()));
        return;
    }
    if (report.readError != 0) {
        report.failure = systemReason(report.readError);
    } else if (report.writeError != 0 || closeError != 0) {
        report.writeError = report.writeError != 0 ? report.writeError : closeError;
        report.failedFile = temporary;
        report.failure = systemReason(report.writeError);
    } else if (const int renameError = renameReplacing(temporary, job.output); renameError != 0) {
        report.writeError = renameError;
        report.failedFile = job.output;
        report.failure = systemReason(renameError);
    }
    if (report.readError != 0 || report.writeError != 0) {
        (void)removeFile(temporary);
    }
    job.summary = summaryOf(job.text, conversion);
    if (job.summary.verdict != Verdict::Failed) {
        FileStamp outputStamp;
        job.converted = job.stamped && stampOf(job.output, outputStamp) == 0;
        job.entry = {job.text,         job.stamp,           batch.day,
                     outputStamp.size, job.summary.verdict, countsOf(job.summary)};
    }
}

// The jobs, N at a time, each on one thread; the lines go out in the order
// of the files, each as soon as it and those before it are done.
int runJobs(Batch& batch, unsigned threads, bool json) {
    std::vector<Job>& jobs = batch.jobs;
    const bool progress = isTerminal(StandardStream::Error);
    std::uint64_t totalBytes = 0;
    for (const Job& job : jobs) {
        totalBytes += job.stamp.size;
    }
    std::mutex mutex;
    std::condition_variable doneChanged;
    std::vector<char> done(jobs.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            if (interruption() == 0) {
                convertJob(batch, jobs[i]);
            } else {
                jobs[i].summary = failed(jobs[i], {}, "interrupted by " + signalName(interruption()));
            }
            const std::lock_guard lock(mutex);
            done[i] = 1;
            doneChanged.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, threads) && t < jobs.size(); ++t) {
        workers.emplace_back(work);
    }
    BatchTotals totals;
    int outputError = 0;
    std::size_t finished = 0;
    std::uint64_t bytesDone = 0;
    for (std::size_t printed = 0; printed < jobs.size();) {
        std::size_t ready = printed; // the jobs before it are done, in order
        {
            std::unique_lock lock(mutex);
            const auto changed = [&] {
                return done[printed] != 0 ||
                       static_cast<std::size_t>(std::count(done.begin(), done.end(), 1)) != finished;
            };
            while (!doneChanged.wait_for(lock, std::chrono::milliseconds(100), changed)) {
                if (interruption() != 0) {
                    // A job may wait for input that will not come (a pipe): the
                    // batch ends here, and no job leaves its temporary output.
                    for (std::size_t i = 0; i < jobs.size(); ++i) {
                        if (done[i] == 0 && jobs[i].duplicateOf.empty()) {
                            (void)removeFile(temporaryPath(jobs[i]));
                        }
                    }
                    (void)writeText(StandardStream::Error,
                                    "trelvo-batch: interrupted by " + signalName(interruption()) + "\n");
                    std::_Exit(kStatusSignalBase + interruption());
                }
            }
            finished = static_cast<std::size_t>(std::count(done.begin(), done.end(), 1));
            bytesDone = 0;
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                bytesDone += done[i] != 0 ? jobs[i].stamp.size : 0;
            }
            while (ready < jobs.size() && done[ready] != 0) {
                ++ready;
            }
        }
        if (progress) {
            (void)writeText(StandardStream::Error, "\r\x1b[K");
        }
        std::string lines;
        // The jobs seen done under the lock: no worker touches them again.
        for (; printed < ready; ++printed) {
            const FileSummary& summary = jobs[printed].summary;
            addToTotals(totals, summary);
            if (summary.verdict == Verdict::Failed && interruption() == 0) {
                message(summary.failedFile.empty() ? summary.name : summary.failedFile, summary.failure,
                        summary.failedLine);
            }
            lines += json ? fileJson(summary) : fileLine(summary);
        }
        if (progress) {
            char text[120];
            const int n = std::snprintf(
                text, sizeof text, "\r\x1b[Ktrelvo-batch: %zu of %zu files, %.1f of %.1f MB", finished,
                jobs.size(), static_cast<double>(bytesDone) / 1e6, static_cast<double>(totalBytes) / 1e6);
            if (outputError == 0 && !lines.empty()) {
                outputError = writeText(StandardStream::Output, lines);
            }
            if (finished < jobs.size()) {
                (void)writeText(StandardStream::Error, std::string_view(text, static_cast<std::size_t>(n)));
            }
        } else if (outputError == 0 && !lines.empty()) {
            outputError = writeText(StandardStream::Output, lines);
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (outputError == 0 && !json) {
        outputError = writeText(StandardStream::Output, totalsLine(totals));
    }
    // The manifests keep what this run made; a failed file's entry goes.
    for (const Job& job : jobs) {
        Manifest& manifest = batch.manifests[job.folder];
        if (job.converted) {
            auto& entry = manifest.entries[job.outputName];
            manifest.changed = manifest.changed || !(entry == job.entry);
            entry = job.entry;
        } else if (job.summary.verdict == Verdict::Failed && job.duplicateOf.empty()) {
            manifest.changed = manifest.entries.erase(job.outputName) != 0 || manifest.changed;
        }
    }
    int status = totals.status;
    for (const auto& [folder, manifest] : batch.manifests) {
        if (manifest.changed) {
            const std::string path = folder + std::string(kManifestName);
            if (const int error = writeManifest(path, manifest); error != 0) {
                message(path, systemReason(error));
                status = kStatusFailure;
            }
        }
    }
    if (interruption() != 0) {
        (void)writeText(StandardStream::Error,
                        "trelvo-batch: interrupted by " + signalName(interruption()) + "\n");
        return kStatusSignalBase + interruption();
    }
    if (outputError != 0) {
        message("standard output", systemReason(outputError));
        return kStatusFailure;
    }
    return status;
}

// --report: the JSON lines of earlier runs as one batch.
int report(const std::vector<std::string>& files, bool json) {
    BatchTotals totals;
    int status = kStatusSuccess;
    for (const std::string& name : files) {
        File file;
        int error = openForReading(name, file);
        std::string text;
        char buffer[1 << 14];
        for (std::size_t got = 0;
             error == 0 && (error = readSome(file, buffer, sizeof buffer, got)) == 0 && got != 0;) {
            text.append(buffer, got);
        }
        if (error != 0) {
            message(name, systemReason(error));
            status = kStatusFailure;
            continue;
        }
        std::uint64_t lineNumber = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            std::string_view line = std::string_view(text).substr(at, end - at);
            at = end + 1;
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (!line.empty() && !addJsonLine(totals, line)) {
                message(name, "not a line of trelvo-batch --json", lineNumber);
                status = kStatusFailure;
            }
        }
    }
    if (const int error = writeText(StandardStream::Output, json ? totalsJson(totals) : totalsLine(totals));
        error != 0) {
        message("standard output", systemReason(error));
        return kStatusFailure;
    }
    return worseStatus(status, totals.status);
}

bool dayOf(std::string_view text, std::int32_t& day) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    return number(text, day);
}

int run(const std::vector<std::string>& args) {
    constexpr std::array<CommandOption, 8> kOptions{{{"--out", true},
                                                     {"--force"},
                                                     {"--jobs", true},
                                                     {"--json"},
                                                     {"--report"},
                                                     {"-h"},
                                                     {"--help"},
                                                     {"--version"}}};
    std::string outDir;
    bool force = false;
    bool json = false;
    bool joinReports = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string_view> operands;
    CommandLine line(args, kOptions);
    for (CommandWord word; line.next(word);) {
        if (word.kind == CommandWord::Kind::Operand) {
            operands.push_back(word.text);
        } else if (word.kind == CommandWord::Kind::Unknown) {
            return usageError("unrecognized option '" + escaped(word.text) + "'");
        } else if (word.kind == CommandWord::Kind::NoValue) {
            return usageError("'" + std::string(word.text) + "' wants a value");
        } else if (word.text == "--out") {
            outDir = word.value;
        } else if (word.text == "--jobs") {
            if (!number(word.value, threads) || threads == 0 || threads > 1024) {
                return usageError("'--jobs' wants a count from 1 to 1024, not '" + escaped(word.value) + "'");
            }
        } else if (word.text == "--force") {
            force = true;
        } else if (word.text == "--json") {
            json = true;
        } else if (word.text == "--report") {
            joinReports = true;
        } else if (word.text == "--version") {
            return writeText(StandardStream::Output, "trelvo-batch " TRELVO_VERSION "\n") == 0
                       ? kStatusSuccess
                       : kStatusFailure;
        } else { // -h, --help
            return writeText(StandardStream::Output, kHelp) == 0 ? kStatusSuccess : kStatusFailure;
        }
    }
    std::vector<std::string> files;
    if (joinReports) {
        for (const std::string_view operand : operands) {
            appendOperandFiles(files, operand);
        }
        return files.empty() ? usageError("missing file operand") : report(files, json);
    }
    Batch batch;
    batch.force = force;
    if (operands.empty()) {
        return usageError("missing day operand");
    }
    if (!dayOf(operands[0], batch.day)) {
        return usageError("'" + escaped(operands[0]) + "' is not a day (a whole number)");
    }
    for (std::size_t i = 1; i < operands.size(); ++i) {
        appendOperandFiles(files, operands[i]);
    }
    if (files.empty()) {
        return usageError("missing file operand");
    }
    if (!outDir.empty()) {
        if (const int error = makeFolder(outDir); error != 0) {
            message(outDir, systemReason(error));
            return kStatusFailure;
        }
    }
    std::map<std::string, std::string> outputs; // output: its first text
    for (const std::string& file : files) {
        Job job;
        job.text = file;
        job.output = outputPath(file, outDir);
        job.folder = job.output.substr(0, nameStart(job.output));
        job.outputName = job.output.substr(job.folder.size());
        job.stamped = stampOf(file, job.stamp) == 0;
        if (const auto [at, first] = outputs.emplace(job.output, file); !first) {
            job.duplicateOf = at->second;
        }
        if (batch.manifests.find(job.folder) == batch.manifests.end()) {
            batch.manifests[job.folder] = readManifest(job.folder + std::string(kManifestName));
        }
        batch.jobs.push_back(std::move(job));
    }
    return runJobs(batch, threads, json);
}

} // namespace

int main(int argc, char** argv) {
    prepareProcess();
    catchInterruptions();
    return run(commandLineArguments(argc, argv));
}
