/*
 * Keeps what each output was made of as tab-separated lines, and decides from them whether an
 * output can be skipped. manifestText and manifestFromText have to agree on the order of the
 * fields. A line that does not parse, or a read that fails, just yields fewer entries, and
 * upToDateEntry then finds none for those outputs. The file on disk is replaced by a single
 * rename, made after the new text is written and closed.
 */
#include "batch/batch_manifest.hpp"

#include "batch/whole_number.hpp"

#include <algorithm>
#include <vector>

namespace {

// Empty fields are kept, so columns never shift: "a\t\tb" gives three fields, and an empty line
// gives one empty field. The views point into the caller's text.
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

} // namespace

ManifestEntry manifestEntry(const std::string& text, const FileStamp& textStamp, std::int32_t day,
                            std::uint64_t outputSize, const FileSummary& summary) {
    // The counts are stored by position. summaryOf reads them back by the same indexes and
    // manifests on disk hold them in this order, so reordering them here would misread both.
    return {text,
            textStamp,
            day,
            outputSize,
            summary.verdict,
            {summary.records, summary.leftOut, summary.days, summary.gaps, summary.stepsBack,
             summary.repeated, summary.longLines}};
}

FileSummary summaryOf(const std::string& text, const ManifestEntry& entry) {
    FileSummary s;
    s.name = text;
    // The manifest holds how many lines were left out, not which ones, so firstLeftOut stays empty
    // and fileLine prints the number alone.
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

Manifest manifestFromText(std::string_view text) {
    Manifest manifest;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a line feed makes find return npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::vector<std::string_view> f = fields(text.substr(at, end - at));
        at = end + 1;
        ManifestEntry entry;
        // A line needs exactly 14 fields, seven fixed and seven counts. The size is tested first,
        // so that no index used afterwards passes the end.
        bool read = f.size() == 7 + entry.counts.size() && wholeNumber(f[2], entry.textStamp.size) &&
                    wholeNumber(f[3], entry.textStamp.modified) && wholeNumber(f[4], entry.day) &&
                    wholeNumber(f[5], entry.outputSize);
        for (std::size_t i = 0; read && i < entry.counts.size(); ++i) {
            read = wholeNumber(f[7 + i], entry.counts[i]);
        }
        if (!read) {
            continue;
        }
        entry.text = f[1];
        // Any word but "ok" is read as Findings, so an unknown verdict does not pass for a good
        // one.
        entry.verdict = f[6] == "ok" ? Verdict::Ok : Verdict::Findings;
        manifest.entries[std::string(f[0])] = entry;
    }
    return manifest;
}

std::string manifestText(const Manifest& manifest) {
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
    return text;
}

const ManifestEntry* upToDateEntry(const Manifest& manifest, const std::string& outputName,
                                   const std::string& outputPath, const std::string& text,
                                   const FileStamp& textStamp, std::int32_t day) {
    const auto found = manifest.entries.find(outputName);
    FileStamp outputStamp;
    // The output is looked up on disk last, when the entry already matches. Its size is compared
    // but not its time. The pointer returned points into manifest and is good only while that
    // entry stays there.
    if (found != manifest.entries.end() && found->second.text == text &&
        found->second.textStamp == textStamp && found->second.day == day &&
        stampOf(outputPath, outputStamp) == 0 && outputStamp.size == found->second.outputSize) {
        return &found->second;
    }
    return nullptr;
}

int readWholeFile(const std::string& path, std::string& text) {
    File file;
    int error = openForReading(path, file);
    if (error != 0) {
        return error;
    }
    char buffer[1 << 14];
    for (std::size_t got = 0; (error = readSome(file, buffer, sizeof buffer, got)) == 0 && got != 0;) {
        text.append(buffer, got);
    }
    (void)closeFile(file);
    return error;
}

Manifest readManifest(const std::string& path) {
    // A read that fails part way keeps the lines read until then.
    std::string text;
    (void)readWholeFile(path, text);
    return manifestFromText(text);
}

int writeManifest(const std::string& path, const Manifest& manifest) {
    const std::string text = manifestText(manifest);
    const std::string temporary = path + ".new";
    File file;
    int error = openForWriting(temporary, file);
    std::size_t written = 0;
    if (error == 0) {
        // Without this, a longer file left under the temporary name could leave its tail after the
        // new text.
        error = truncateFile(file, 0);
    }
    if (error == 0) {
        error = writeAll(file, text.data(), text.size(), written);
    }
    // An open file is closed whatever failed before, and before the rename. The close error is
    // kept only when there is no earlier one, so the first cause is returned.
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
