#pragma once

// The operating system's side of the programs, and nothing else: the
// command line, files, the standard streams and the words for an error.
// Everything above this unit works on bytes and error numbers; a second
// platform is a second implementation of this header.
//
// Error numbers are the <cerrno> ones on every platform (0: no error), so
// that messages read alike everywhere; a platform maps its own codes to them
// where the meaning is the same and gives its other cases numbers of its own
// that systemReason knows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class StandardStream { Input, Output, Error };

// An open file, owned: closed, unchecked, when it goes out of scope unless
// closeFile took it first.
class File {
public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return handle_ != kClosed; }
    std::intptr_t handle() const { return handle_; }
    std::intptr_t release() {
        const std::intptr_t handle = handle_;
        handle_ = kClosed;
        return handle;
    }

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

enum class FileKind { Regular, Directory, Pipe, Other };

// What the same-file checks compare: two open files are the same when their
// kinds are Regular or Pipe and device and index are equal.
struct FileIdentity {
    FileKind kind = FileKind::Other;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

bool sameFile(const FileIdentity& a, const FileIdentity& b);

// Sets the process up before anything else runs: standard streams that are
// closed are taken by placeholders (so that no file opened later becomes the
// standard output), a file-size limit fails a write instead of killing the
// process, and the standard streams carry bytes untranslated.
void prepareProcess();

// For a program that ends its run cleanly on SIGINT, SIGTERM or SIGHUP
// (POSIX): from now on such a signal is noted rather than ending the
// process, a read or write that it interrupts fails with EINTR instead of
// starting again, and interruption() tells which one came (0: none). A signal
// ignored when the process started stays ignored, and a second one ends the
// process as usual. Elsewhere this does nothing and interruption() is 0.
void catchInterruptions();
int interruption();
// The signal's name, "SIGINT" say.
std::string signalName(int signal);

// For a program that reports a write to a pipe without a reader as a failed
// write (EPIPE) rather than being ended by SIGPIPE. endAsBrokenPipe then
// ends the process as SIGPIPE would have, where it would have (POSIX, with
// SIGPIPE not ignored when the process started); elsewhere it returns.
void takeBrokenPipesAsErrors();
void endAsBrokenPipe();

// Whether a path names a standard stream by one of its POSIX names,
// whatever it is and on every platform: /dev/stdin, /dev/stdout,
// /dev/stderr, and /dev/fd/N or /proc/self/fd/N for N 0 to 2.
bool namesStandardStream(std::string_view path, StandardStream& stream);

// The arguments after the program name, as UTF-8 (on POSIX the bytes as
// given).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Appends the files that a file operand names. Where the shell expands
// patterns (POSIX), the operand is the one name, as given. On Windows, where
// cmd and PowerShell leave * and ? to the program, an operand whose last
// part holds either (neither can stand in a Windows file name) stands for
// the files that match it, in the order of their names, each with the
// operand's folder as written; when none matches, for itself, so that the
// program says that it is not there.
void appendOperandFiles(std::vector<std::string>& files, std::string_view operand);

// Each returns 0 or the error number; the file is set only on success.
int openForReading(const std::string& path, File& file);
// Created when absent, never truncated here: see truncateFile.
int openForWriting(const std::string& path, File& file);
// The same without creating it: ENOENT when it is absent.
int openExistingForWriting(const std::string& path, File& file);

int identify(const File& file, FileIdentity& identity);
int identifyStandard(StandardStream stream, FileIdentity& identity);
// Whether the file is standard input reopened by a name such as /dev/stdin
// while standard input cannot be read (it was closed when the run began):
// such an input must fail, not read as empty.
bool isUnreadableStandardInput(const FileIdentity& identity);

int truncateFile(const File& file, std::uint64_t size);

// Reads up to size bytes, again where a signal interrupted the read; got is
// 0 at the end of the file.
int readSome(const File& file, char* destination, std::size_t size, std::size_t& got);
int readSome(StandardStream stream, char* destination, std::size_t size, std::size_t& got);

// Writes all size bytes; written says how many the file took when it failed.
int writeAll(const File& file, const void* data, std::size_t size, std::size_t& written);
int writeAll(StandardStream stream, const void* data, std::size_t size);

// Text for a person: on a platform whose text streams end lines with CR LF,
// each LF is written as CR LF.
int writeText(StandardStream stream, std::string_view text);

int closeFile(File& file);

// What tells that a file changed since a run saw it: its size and the time
// of its last change, in nanoseconds since the platform's epoch.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
int stampOf(const std::string& path, FileStamp& stamp);

// Gives the file `from` the name `to` in one step, replacing a file of that
// name: a reader sees the old file or the new one, never a part.
int renameReplacing(const std::string& from, const std::string& to);
int removeFile(const std::string& path);
// Creates a folder whose parent exists; 0 when it exists already.
int makeFolder(const std::string& path);

// Whether a standard stream is a terminal (a console), where a person reads.
bool isTerminal(StandardStream stream);

// The words for an error number, in lowercase like every message.
std::string systemReason(int error);
