/*
 * Turns a list of texts into jobs, converts them on several threads and reports on each in the
 * order given, or adds up the JSON lines of earlier runs. runBatch works out the outputs, marks
 * duplicates and reads the manifests on one thread; runJobs then starts the workers, which take
 * jobs by a shared counter and run convertJob. A worker writes into its own job and only reads the
 * manifests, which change after the workers are joined. The done flags, set under a mutex, hand a
 * finished job's summary to the printing thread.
 */
#include "batch/batch_run.hpp"

#include "batch/batch_manifest.hpp"
#include "batch/batch_report.hpp"
#include "batch/file_conversion.hpp"
#include "cli/exit_status.hpp"
#include "cli/messages.hpp"
#include "cli/output_refusals.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace {

// A failed write to standard error is ignored, as there is nowhere left to report it. Callers with
// no line to name leave line at 0.
void message(std::string_view file, std::string_view problem, std::uint64_t line = 0) {
    (void)writeText(StandardStream::Error, messageLine("trelvo-batch", file, line, problem));
}

// One file of the batch.
struct Job {
    std::string text;
    std::string output;
    // Ends in its separator, or is empty for a bare name, so that a file name is simply appended:
    // the output in/a.bin has the folder in/ and the outputName a.bin.
    std::string folder; // the output's, where its manifest is
    std::string outputName;
    FileStamp stamp;
    // False when the text could not be stamped; such a job is converted without a look at the
    // manifest, and gets no new entry there.
    bool stamped = false;
    std::string duplicateOf; // an earlier file with the same output
    FileSummary summary;
    ManifestEntry entry; // of a converted file
    // Set once the output is in place and both files have stamps, so that entry may go into the
    // manifest; a job skipped as up to date leaves it false.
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
    // The output in/a.bin is gathered in in/.a.bin.trelvo-batch-part.
    return job.folder + "." + job.outputName + ".trelvo-batch-part";
}

// Passes the text to the checker. An interruption is turned into a read error, so that a long text
// stops at its next read; convertJob asks for the interruption before it looks at the errors, and
// so words it as one.
int readText(void* context, char* destination, std::size_t size, std::size_t& got) {
    if (interruption() != 0) {
        got = 0;
        return EINTR;
    }
    return readSome(*static_cast<const File*>(context), destination, size, got);
}

// The same stop on the output's side: an interruption fails the next write of gathered records.
int writeRecords(void* context, const unsigned char* data, std::size_t size) {
    if (interruption() != 0) {
        return EINTR;
    }
    std::size_t written = 0;
    return writeAll(*static_cast<const File*>(context), data, size, written);
}

// The summary of a job that ended before a conversion could report on it. An empty file means that
// the text itself is at fault; runJobs then names the text in its message.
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
    // The first job with this output may be writing it on another thread, under the same temporary
    // name, so a duplicate ends here before it opens anything.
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
    // A directory may open for reading and fail at the first read; it is refused here, before an
    // output is begun.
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
    // The text has been opened by now, so one that cannot be read fails even when its output is up
    // to date. The manifests are shared between the workers without a lock, which holds because
    // they are only looked up here; at() cannot add a folder as operator[] would.
    if (!batch.force && job.stamped) {
        if (const ManifestEntry* entry = upToDateEntry(batch.manifests.at(job.folder), job.outputName,
                                                       job.output, job.text, job.stamp, batch.day)) {
            job.summary = summaryOf(job.text, *entry);
            return;
        }
    }
    // The output as trelvo refuses it (the text itself, a standard stream),
    // before anything is written.
    {
        // The text's identity is handed over because the two paths can be one file: the text a.bin
        // has the output a.bin. The check has a scope of its own, so that existing is gone before
        // the rename replaces that file.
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
        // A part left behind by an earlier run could be longer than the new output, and its tail
        // would stay at the end.
        error = truncateFile(output, 0);
    }
    if (error != 0) {
        job.summary = failed(job, temporary, systemReason(error));
        return;
    }
    FileConversion conversion = convertWholeSamples({readText, &input}, {writeRecords, &output}, batch.day);
    (void)closeFile(input);
    // A system may report a failed write as late as the close, so this error counts as one of the
    // output's; the input has been read by then, and its close changes nothing.
    int closeError = closeFile(output);
    CheckReport& report = conversion.report;
    // Comes before the errors, since readText and writeRecords report an interruption as EINTR. It
    // also drops a conversion that was complete but not yet renamed.
    if (interruption() != 0) {
        (void)removeFile(temporary);
        job.summary = failed(job, {}, "interrupted by " + signalName(interruption()));
        return;
    }
    if (report.readError != 0) {
        report.failure = systemReason(report.readError);
    } else if (report.writeError != 0 || closeError != 0) {
        // The first error is kept, as a failed close after a failed write says less about the
        // cause.
        report.writeError = report.writeError != 0 ? report.writeError : closeError;
        report.failedFile = temporary;
        report.failure = systemReason(report.writeError);
    } else if (const int renameError = renameReplacing(temporary, job.output); renameError != 0) {
        // The rename is tried only when reading, writing and closing all succeeded, so an earlier
        // output stays as it was after a failure. Its own error is stored as a write error, which
        // makes the step below remove the temporary file.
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
        // The output is stamped after the rename, under its final name, and its size goes into the
        // entry. The text's stamp is the one runBatch took before the text was read, so a change
        // made during the conversion is not recorded as converted.
        job.converted = job.stamped && stampOf(job.output, outputStamp) == 0;
        job.entry = manifestEntry(job.text, job.stamp, batch.day, outputStamp.size, job.summary);
    }
}

// The jobs, N at a time, each on one thread; the lines go out in the order
// of the files, each as soon as it and those before it are done.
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
    // One flag for each job, read and written under the mutex. They are set in any order, while
    // the lines go out in the order of the jobs.
    std::vector<char> done(jobs.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each fetch_add hands out an index once, so no two workers share a job. After an
        // interruption the remaining jobs are still taken and marked, since the printing loop
        // waits for every flag.
        for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            if (interruption() == 0) {
                convertJob(batch, jobs[i]);
            } else {
                jobs[i].summary = failed(jobs[i], {}, "interrupted by " + signalName(interruption()));
            }
            // The summary was written without the lock; setting the flag under it is what makes
            // the summary visible to the printing thread. That thread is the one waiter, so
            // notify_one is enough.
            const std::lock_guard lock(mutex);
            done[i] = 1;
            doneChanged.notify_one();
        }
    };
    std::vector<std::thread> workers;
    // At least one thread and no more than there are jobs: 0 threads with 3 jobs start 1, 8
    // threads start 3. With no jobs none starts, and the printing loop below does not run either.
    for (unsigned t = 0; t < std::max(1u, threads) && t < jobs.size(); ++t) {
        workers.emplace_back(work);
    }
    BatchTotals totals;
    // The first error of standard output. Later lines are then not tried, but the jobs run on and
    // the manifests are still written.
    int outputError = 0;
    std::size_t finished = 0;
    std::uint64_t bytesDone = 0;
    for (std::size_t printed = 0; printed < jobs.size();) {
        std::size_t ready = printed; // the jobs before it are done, in order
        {
            std::unique_lock lock(mutex);
            // True when the next job to print is done, or when any other has finished since the
            // last look, which moves the progress line. If job 1 ends before job 0, the count goes
            // from 0 to 1 and nothing is printed yet; when job 0 ends, both lines go out together.
            const auto changed = [&] {
                return done[printed] != 0 ||
                       static_cast<std::size_t>(std::count(done.begin(), done.end(), 1)) != finished;
            };
            // The wait ends every 100 ms to look for an interruption, because a worker blocked in
            // a read notifies nobody.
            while (!doneChanged.wait_for(lock, std::chrono::milliseconds(100), changed)) {
                if (interruption() != 0) {
                    // A job may wait for input that will not come (a pipe): the
                    // batch ends here, and no job leaves its temporary output.
                    for (std::size_t i = 0; i < jobs.size(); ++i) {
                        // A finished job has renamed or removed its temporary file already. A
                        // duplicate has the temporary path of an earlier job and opened nothing
                        // itself.
                        if (done[i] == 0 && jobs[i].duplicateOf.empty()) {
                            (void)removeFile(temporaryPath(jobs[i]));
                        }
                    }
                    (void)writeText(StandardStream::Error,
                                    "trelvo-batch: interrupted by " + signalName(interruption()) + "\n");
                    // Leaves without destructors: joining could wait forever for the blocked
                    // worker, and destroying a thread not joined would terminate the program. The
                    // manifests are not written on this path.
                    std::_Exit(kStatusSignalBase + interruption());
                }
            }
            // Counts every finished job, also those that wait for an earlier one to be printed, so
            // the progress line can run ahead of the lines.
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
            // After an interruption the failures would mostly repeat it, so one message at the end
            // stands for them; the jobs still get their lines and count in the totals.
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
            // The lines go out while the progress line is cleared, and it is drawn again after
            // them, since both streams may share one terminal. After the last job it is not drawn
            // again.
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
    // From here on this thread alone uses the batch, so the manifests can change without a lock.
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
            // Compared before the assignment below, so that a conversion with the same entry as
            // before does not cause the manifest to be written again.
            manifest.changed = manifest.changed || !(entry == job.entry);
            entry = job.entry;
        } else if (job.summary.verdict == Verdict::Failed && job.duplicateOf.empty()) {
            // The erase stands first because || would skip it in a manifest already changed. A
            // duplicate is left out, as the entry belongs to the earlier job with that output.
            manifest.changed = manifest.entries.erase(job.outputName) != 0 || manifest.changed;
        }
    }
    int status = totals.status;
    for (const auto& [folder, manifest] : batch.manifests) {
        if (manifest.changed) {
            const std::string path = folder + std::string(kManifestName);
            // A manifest that cannot be written makes the run fail, but the other folders'
            // manifests are still tried.
            if (const int error = writeManifest(path, manifest); error != 0) {
                message(path, systemReason(error));
                status = kStatusFailure;
            }
        }
    }
    // An interruption decides the exit status before a failed output, and that before the status
    // of the files.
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

} // namespace

// For in/a.txt this is 3, for a.txt 0, and for a path that ends in a separator its size, which
// leaves an empty name.
std::size_t nameStart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string outputPath(std::string_view text, const std::string& outDir) {
    const std::size_t start = nameStart(text);
    std::string_view name = text.substr(start);
    // Only the last extension goes: run.2.txt gives run.2.bin. A dot at the start is part of the
    // name, so .nav gives .nav.bin.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
        name = name.substr(0, dot);
    }
    // The text's own folder keeps its separator; outDir gets one unless it has it, so out and out/
    // both give out/run.bin.
    const std::string folder = outDir.empty() ? std::string(text.substr(0, start))
                               : outDir.back() == '/' || outDir.back() == '\\' ? outDir
                                                                               : outDir + "/";
    return folder + std::string(name) + ".bin";
}

int runBatch(const BatchOptions& options, const std::vector<std::string>& files) {
    if (!options.outDir.empty()) {
        if (const int error = makeFolder(options.outDir); error != 0) {
            message(options.outDir, systemReason(error));
            return kStatusFailure;
        }
    }
    Batch batch;
    batch.day = options.day;
    batch.force = options.force;
    std::map<std::string, std::string> outputs; // output: its first text
    for (const std::string& file : files) {
        Job job;
        job.text = file;
        job.output = outputPath(file, options.outDir);
        job.folder = job.output.substr(0, nameStart(job.output));
        job.outputName = job.output.substr(job.folder.size());
        // A text that cannot be stamped still becomes a job, so that its failure is reported in
        // its place among the lines.
        job.stamped = stampOf(file, job.stamp) == 0;
        // emplace leaves an existing key alone, so at->second is the first text with this output:
        // after a.txt, a.nav in the same folder also gives a.bin and is marked with a.txt.
        if (const auto [at, first] = outputs.emplace(job.output, file); !first) {
            job.duplicateOf = at->second;
        }
        if (const auto [at, added] = batch.manifests.try_emplace(job.folder); added) {
            at->second = readManifest(job.folder + std::string(kManifestName)); // once a folder
        }
        batch.jobs.push_back(std::move(job));
    }
    return runJobs(batch, options.jobs, options.json);
}

int joinReports(const std::vector<std::string>& files, bool json) {
    BatchTotals totals;
    int status = kStatusSuccess;
    for (const std::string& name : files) {
        std::string text;
        // A file that cannot be read is reported and left out; the others are still joined.
        if (const int error = readWholeFile(name, text); error != 0) {
            message(name, systemReason(error));
            status = kStatusFailure;
            continue;
        }
        for (const std::uint64_t line : addJsonLines(totals, text)) {
            message(name, "not a line of trelvo-batch --json", line);
            status = kStatusFailure;
        }
    }
    if (const int error = writeText(StandardStream::Output, json ? totalsJson(totals) : totalsLine(totals));
        error != 0) {
        message("standard output", systemReason(error));
        return kStatusFailure;
    }
    // The worse of two results: the trouble met in reading the reports, and what the joined lines
    // say of their files.
    return worseStatus(status, totals.status);
}
