#pragma once

// A batch run of trelvo-batch: each text converted into its output, N at a
// time, each under a temporary name renamed when whole, a file whose output
// is up to date skipped; the lines printed in the order of the files as each
// and those before it are done, a progress line on a terminal, the
// manifests kept; and the --report join of the JSON lines of earlier runs.
// The program reads its command line into BatchOptions and calls these; they
// write the lines and messages, and return the exit status.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BatchOptions {
    std::int32_t day = 0;
    bool force = false; // convert even a file whose output is up to date
    bool json = false;  // a JSON line per file, and no batch's line
    unsigned jobs = 1;  // files converted at a time
    std::string outDir; // empty: each output beside its text
};

// Where a path's last name starts, after its last '/' or '\'.
std::size_t nameStart(std::string_view path);
// The output of a text: NAME.bin (the text's name without its last
// extension; a name that starts with its only dot keeps it) in outDir, or
// beside the text.
std::string outputPath(std::string_view text, const std::string& outDir);

// Converts the files (the out folder made first) and says what it made of each.
int runBatch(const BatchOptions& options, const std::vector<std::string>& files);
// --report: the JSON lines of earlier runs, in the files, as one batch.
int joinReports(const std::vector<std::string>& files, bool json);
