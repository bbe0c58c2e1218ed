/*
 * Opens a text or standard input, has it checked and, when asked, writes its cleaned text into one
 * file for each part. The checker drives the writing: it calls startPart to change files and
 * writeCleaned to add bytes, both working on one CleanedFiles. One buffer serves all parts, so
 * closePart has to empty it before the next file is opened.
 */
#include "check/check_files.hpp"

#include "check/nav_check.hpp"
#include "cli/output_refusals.hpp"
#include "core/byte_io.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

std::string partPath(const std::string& path, std::size_t part) {
    if (part == 0) {
        return path;
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the last component and not at its start: part 2 of logs/run.txt is
    // logs/run+2.txt, part 1 of logs.d/run is logs.d/run+1, and part 1 of .nav is .nav+1.
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= base) {
        dot = path.size();
    }
    return path.substr(0, dot) + "+" + std::to_string(part) + path.substr(dot);
}

namespace {

// The input: an open file, or standard input (nullptr).
int readInput(void* context, char* destination, std::size_t size, std::size_t& got) {
    const auto* file = static_cast<const File*>(context);
    return file != nullptr ? readSome(*file, destination, size, got)
                           : readSome(StandardStream::Input, destination, size, got);
}

// The cleaned text's files, one part after another, each refused as trelvo
// refuses its output (the input, a standard stream) before it is truncated.
struct CleanedFiles {
    // The path and the input's identity are references to what checkFile holds, so this may not
    // outlive that call.
    const std::string& path;
    const FileIdentity& input;
    File file;
    std::string current;
    std::string refusal; // of the part that failed, when it was refused
    std::vector<std::string> written;
    OutputBuffer* buffer = nullptr;
};

int writeCleanedBytes(void* context, const unsigned char* data, std::size_t size) {
    auto& files = *static_cast<CleanedFiles*>(context);
    std::size_t written = 0;
    return writeAll(files.file, data, size, written);
}

// Does nothing when no file is open, as before the first part. The file is closed even when the
// flush fails, and the flush's error is the one returned.
int closePart(CleanedFiles& files) {
    if (!files.file.isOpen()) {
        return 0;
    }
    const int error = files.buffer->flush();
    const int closeError = closeFile(files.file);
    return error != 0 ? error : closeError;
}

int startPart(void* context, std::size_t part) {
    auto& files = *static_cast<CleanedFiles*>(context);
    if (const int error = closePart(files); error != 0) {
        return error;
    }
    // Set before the part is opened, so that a failure below is reported under this name.
    files.current = partPath(files.path, part);
    FileIdentity identity;
    const OutputCheck check =
        openOutputChecked(files.current, files.input, "the report", files.file, identity);
    if (check.error != 0) {
        return check.error;
    }
    if (check.refused()) {
        // The checker needs an error number to stop; the refusal kept here is what checkFile words
        // instead of EEXIST.
        files.refusal = check.refusal;
        return EEXIST;
    }
    int error = 0;
    // A file that the check left unopened is opened here. One that it opened is emptied if it is a
    // regular file; other kinds, such as a pipe, have no old content to cut.
    if (!files.file.isOpen()) {
        error = openForWriting(files.current, files.file);
    } else if (identity.kind == FileKind::Regular) {
        error = truncateFile(files.file, 0);
    }
    if (error == 0) {
        files.written.push_back(files.current);
    }
    return error;
}

int writeCleaned(void* context, std::string_view bytes) {
    auto& files = *static_cast<CleanedFiles*>(context);
    OutputBuffer& buffer = *files.buffer;
    // The buffered bytes go out first, which also keeps the order when the new ones bypass the
    // buffer: 300 bytes with room for 200 cause a flush and are then copied, while a piece larger
    // than the whole buffer goes straight to the file.
    if (bytes.size() > buffer.freeRoom()) {
        if (const int error = buffer.flush(); error != 0) {
            return error;
        }
    }
    if (bytes.size() > buffer.capacity()) {
        std::size_t written = 0;
        return writeAll(files.file, bytes.data(), bytes.size(), written);
    }
    std::memcpy(buffer.room(bytes.size()), bytes.data(), bytes.size());
    buffer.commit(bytes.size());
    return buffer.error();
}

} // namespace

CheckReport checkFile(std::string_view name, const std::string* cleanPath) {
    CheckReport failed;
    File input;
    FileIdentity identity;
    const bool standardInput = name == "-";
    int error = standardInput ? 0 : openForReading(std::string(name), input);
    if (error == 0) {
        error = standardInput ? identifyStandard(StandardStream::Input, identity) : identify(input, identity);
    }
    if (error == 0 && identity.kind == FileKind::Directory) {
        error = EISDIR;
    }
    if (error == 0 && isUnreadableStandardInput(identity)) {
        error = EBADF;
    }
    if (error != 0) {
        failed.readError = error;
        failed.failure = systemReason(error);
        return failed;
    }
    const ByteSource source{readInput, standardInput ? nullptr : &input};
    if (cleanPath == nullptr) {
        CheckReport report = checkNavText(source);
        if (report.readError != 0) {
            report.failure = systemReason(report.readError);
        }
        return report;
    }
    CleanedFiles files{*cleanPath, identity, {}, {}, {}, {}};
    // The buffer writes through files, and files points back to the buffer for flushing, so both
    // have to live until closePart below.
    OutputBuffer buffer({writeCleanedBytes, &files}, std::size_t{1} << 20);
    files.buffer = &buffer;
    const CleanedSink sink{startPart, writeCleaned, &files};
    CheckReport report = checkNavText(source, &sink);
    // The last part is closed here, since no startPart follows it. It is closed after a failure
    // too, but an earlier write error is kept.
    if (const int closeError = closePart(files); report.writeError == 0) {
        report.writeError = closeError;
    }
    if (report.readError != 0) {
        report.failure = systemReason(report.readError);
    } else if (report.writeError != 0) {
        report.failedFile = files.current;
        report.failure = files.refusal.empty() ? systemReason(report.writeError) : files.refusal;
    }
    report.cleanedFiles = files.written;
    return report;
}
