#pragma once

// The manifest that trelvo-batch keeps in each output folder: what each
// output there was made of (its text, the text's size and time, the day) and
// what its line said, so that a later run skips a file whose output is up to
// date and still tells its line. The text of a manifest is made and read
// here on memory; the files are read and written whole, the new one under a
// temporary name renamed when whole.

#include "batch/batch_report.hpp"
#include "platform/platform.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The manifest's name in its folder.
constexpr std::string_view kManifestName = ".trelvo-batch";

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

// The manifest of one folder, by output name: one line each,
// "OUTPUT\tTEXT\tSIZE\tTIME\tDAY\tOUTPUT_SIZE\tVERDICT" and the counts.
struct Manifest {
    std::map<std::string, ManifestEntry> entries;
    bool changed = false;
};

// A converted file's entry: the counts of its line.
ManifestEntry manifestEntry(const std::string& text, const FileStamp& textStamp, std::int32_t day,
                            std::uint64_t outputSize, const FileSummary& summary);
// The line of a skipped file, from its entry: its counts as then.
FileSummary summaryOf(const std::string& text, const ManifestEntry& entry);

// A line that is not one of a manifest is left out: the file it would have
// named is converted again.
Manifest manifestFromText(std::string_view text);
std::string manifestText(const Manifest& manifest);

// The entry of outputName when it says that the output is up to date: made
// of the same text, unchanged, with the same day, and the output (at
// outputPath) still of the size it was written at; else none.
const ManifestEntry* upToDateEntry(const Manifest& manifest, const std::string& outputName,
                                   const std::string& outputPath, const std::string& text,
                                   const FileStamp& textStamp, std::int32_t day);

// A manifest that cannot be read is as good as none.
Manifest readManifest(const std::string& path);
// 0 or the error number.
int writeManifest(const std::string& path, const Manifest& manifest);

// A whole file's bytes into text (appended): 0, or the error number with
// the text read until then.
int readWholeFile(const std::string& path, std::string& text);
