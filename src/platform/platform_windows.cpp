// The platform unit on Windows: wide-character calls on handles, never the C
// runtime's text mode. Paths and arguments are UTF-8 above this unit and
// UTF-16 below it; Windows' error codes become the <cerrno> numbers of the
// same meaning, so that messages read as they do on POSIX systems.

#include "platform/platform.hpp"

#include "platform/error_words.hpp"
#include "platform/utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace {

// Windows' own cases, numbered beyond every <cerrno> number.
constexpr int kFileInUse = 0x10001;     // a sharing violation
constexpr int kFileLocked = 0x10002;    // a lock violation
constexpr int kInvalidName = 0x10003;   // characters or a form that no Windows path may have
constexpr int kDriveNotReady = 0x10004; // a drive without its medium
constexpr int kDeletePending = 0x10005; // a file deleted while still open elsewhere
// Any other Windows error code travels as this base plus the code and is
// shown in Windows' own words.
constexpr int kWindowsCode = 0x20000;
constexpr DWORD kLargestWindowsCode = 0xFFFF;

// The most that one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

int errorNumber(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANT_ACCESS_FILE:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
        return kFileInUse;
    case ERROR_LOCK_VIOLATION:
        return kFileLocked;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_NAME:
        return kInvalidName;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return EIO;
    case ERROR_NOT_READY:
        return kDriveNotReady;
    case ERROR_DELETE_PENDING:
        return kDeletePending;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
        return EINVAL;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    default:
        break;
    }
    return code <= kLargestWindowsCode ? kWindowsCode + static_cast<int>(code) : EIO;
}

int lastError() {
    return errorNumber(::GetLastError());
}

// A File holds its handle as an integer.
HANDLE asHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value); // NOLINT(performance-no-int-to-ptr)
}

HANDLE handleOf(const File& file) {
    return asHandle(file.handle());
}

HANDLE standardHandle(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input:
        return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output:
        return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error:
        break;
    }
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

bool isHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// UTF-8 to UTF-16. A lone surrogate comes back from its three-byte form (as
// narrowed writes it, so that every Windows file name survives the trip);
// bytes that are no UTF-8 become U+FFFD.
std::wstring widened(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t length = utf8Sequence(text.substr(i), point, Surrogates::Taken);
        if (length == 0) {
            wide.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            point -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(point));
        }
        i += length;
    }
    return wide;
}

// UTF-16 to UTF-8; a surrogate without its partner gets the three-byte form
// of its own value.
std::string narrowed(std::wstring_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t point = static_cast<char16_t>(wide[i]);
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (point < 0x80) {
            text.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (point >> 6)));
            text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (point >> 12)));
            text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (point >> 18)));
            text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return text;
}

// A handle of its own on a standard stream, so that closing it leaves the
// stream open.
int openStandard(StandardStream stream, File& file) {
    const HANDLE original = standardHandle(stream);
    if (!isHandle(original)) {
        return EBADF;
    }
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (::DuplicateHandle(process, original, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        return lastError();
    }
    file = File(reinterpret_cast<std::intptr_t>(copy));
    return 0;
}

bool isDirectory(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileInformationByHandle(handle, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int identifyHandle(HANDLE handle, FileIdentity& identity) {
    ::SetLastError(NO_ERROR); // an unknown type is told from a failure only by this
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return lastError();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool answered = (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) &&
                          ::GetFileInformationByHandle(handle, &information) != 0;
    if (type == FILE_TYPE_DISK && !answered) {
        return lastError();
    }
    const bool known = answered && (type == FILE_TYPE_DISK || information.nFileIndexHigh != 0 ||
                                    information.nFileIndexLow != 0);
    identity = FileIdentity{};
    if (!known) {
        // A console, a device, or a pipe that Windows tells no index of:
        // never the same as another file.
        return 0;
    }
    identity.kind = type == FILE_TYPE_PIPE                                           ? FileKind::Pipe
                    : (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
                                                                                     : FileKind::Regular;
    identity.device = information.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return 0;
}

int readHandle(HANDLE handle, char* destination, std::size_t size, std::size_t& got) {
    got = 0;
    if (!isHandle(handle)) {
        return EBADF;
    }
    DWORD count = 0;
    const auto want = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
    if (::ReadFile(handle, destination, want, &count, nullptr) != 0) {
        got = count;
        return 0;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
        return 0; // the writing end of a pipe was closed: the end of the input
    }
    if ((code == ERROR_INVALID_FUNCTION || code == ERROR_ACCESS_DENIED) && isDirectory(handle)) {
        return EISDIR;
    }
    return errorNumber(code);
}

int writeHandle(HANDLE handle, const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (!isHandle(handle)) {
        return EBADF;
    }
    const auto* bytes = static_cast<const char*>(data);
    while (written < size) {
        const std::size_t rest = size - written;
        const auto piece = static_cast<DWORD>(rest < kLargestTransfer ? rest : kLargestTransfer);
        DWORD count = 0;
        if (::WriteFile(handle, bytes + written, piece, &count, nullptr) == 0) {
            return lastError();
        }
        written += count;
    }
    return 0;
}

// A console shows UTF-16, whatever its code page: text for it is converted
// rather than written as bytes.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

int writeConsole(HANDLE handle, std::string_view text) {
    const std::wstring wide = widened(text);
    for (std::size_t done = 0; done < wide.size();) {
        const std::size_t rest = wide.size() - done;
        const auto piece = static_cast<DWORD>(rest < 0x8000 ? rest : 0x8000);
        DWORD count = 0;
        if (::WriteConsoleW(handle, wide.data() + done, piece, &count, nullptr) == 0) {
            return lastError();
        }
        done += count;
    }
    return 0;
}

std::string lowercaseFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// Windows' words for one of its error codes, on one line, without the final
// full stop; in English where the system has it.
std::string windowsReason(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = 0;
    for (const DWORD language :
         {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
        length =
            ::FormatMessageW(flags, nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (length != 0) {
            break;
        }
    }
    std::string words;
    if (length != 0) {
        words = narrowed(std::wstring_view(buffer, length));
        ::LocalFree(buffer);
    }
    for (char& c : words) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    while (!words.empty() && (words.back() == ' ' || words.back() == '.')) {
        words.pop_back();
    }
    const std::string number = "windows error " + std::to_string(code);
    return words.empty() ? number : lowercaseFirst(words) + " (" + number + ")";
}

} // namespace

File::~File() {
    if (isOpen()) {
        ::CloseHandle(asHandle(handle_));
    }
}

void prepareProcess() {
    // A closed standard stream has no handle here, and no file opened later
    // takes its place: nothing to hold. Nothing goes through the C runtime's
    // streams, so no text mode translates a byte. What remains is to keep
    // Windows from asking a person about a drive without its medium.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// Ctrl-C and a closed console window end the process as Windows ends it:
// their handler would run on a thread of its own.
void catchInterruptions() {}

int interruption() {
    return 0;
}

std::string signalName(int signal) {
    return "signal " + std::to_string(signal);
}

// A write to a pipe without a reader fails here (ERROR_NO_DATA): there is
// no signal to end the process with.
void takeBrokenPipesAsErrors() {}

void endAsBrokenPipe() {}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // The C runtime's argv holds the arguments in the ANSI code page, which
    // cannot spell most names: the wide command line is split instead.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr) {
        for (int i = 1; i < argc; ++i) {
            arguments.emplace_back(argv[i]);
        }
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(narrowed(words[i]));
    }
    ::LocalFree(words);
    return arguments;
}

void appendOperandFiles(std::vector<std::string>& files, std::string_view operand) {
    const std::size_t slash = operand.find_last_of("\\/:");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    if (operand.find_first_of("*?", nameStart) == std::string_view::npos) {
        files.emplace_back(operand);
        return;
    }
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(widened(operand).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(narrowed(name));
            }
        } while (::FindNextFileW(search, &found) != 0);
        ::FindClose(search);
    }
    if (names.empty()) {
        files.emplace_back(operand);
        return;
    }
    // The order of the names, not of the folder's entries, so that a batch
    // goes through its files alike on every file system.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        files.push_back(std::string(operand.substr(0, nameStart)) + name);
    }
}

int openForReading(const std::string& path, File& file) {
    // The POSIX names of the standard streams mean them here too, so that a
    // command reads from a pipe alike on every system.
    if (StandardStream stream{}; namesStandardStream(path, stream)) {
        return openStandard(stream, file);
    }
    // Others may read, write or rename the file meanwhile, as on POSIX
    // systems. A directory opens too (backup semantics), so that it is told
    // as one.
    const HANDLE handle = ::CreateFileW(
        widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    file = File(reinterpret_cast<std::intptr_t>(handle));
    return 0;
}

namespace {

int openWriting(const std::string& path, File& file, DWORD disposition) {
    if (StandardStream stream{}; namesStandardStream(path, stream)) {
        return openStandard(stream, file);
    }
    const std::wstring wide = widened(path);
    // Shared for reading and writing, so that an output that is the input or
    // the standard output opens, and is then refused for what it is.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return EISDIR;
        }
        return errorNumber(code);
    }
    file = File(reinterpret_cast<std::intptr_t>(handle));
    // Windows refuses to write to a read-only file; asked again here, so that
    // the refusal holds where these calls are only emulated (wine run by the
    // superuser writes to it).
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information) != 0 &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        file = File();
        return EACCES;
    }
    return 0;
}

} // namespace

int openForWriting(const std::string& path, File& file) {
    return openWriting(path, file, OPEN_ALWAYS);
}

int openExistingForWriting(const std::string& path, File& file) {
    return openWriting(path, file, OPEN_EXISTING);
}

int identify(const File& file, FileIdentity& identity) {
    return identifyHandle(handleOf(file), identity);
}

int identifyStandard(StandardStream stream, FileIdentity& identity) {
    const HANDLE handle = standardHandle(stream);
    return isHandle(handle) ? identifyHandle(handle, identity) : EBADF;
}

bool isUnreadableStandardInput(const FileIdentity&) {
    // A missing standard input has no handle, and opening it as /dev/stdin
    // has already failed.
    return false;
}

int truncateFile(const File& file, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN) == 0 ||
        ::SetEndOfFile(handleOf(file)) == 0) {
        return lastError();
    }
    return 0;
}

int readSome(const File& file, char* destination, std::size_t size, std::size_t& got) {
    return readHandle(handleOf(file), destination, size, got);
}

int readSome(StandardStream stream, char* destination, std::size_t size, std::size_t& got) {
    return readHandle(standardHandle(stream), destination, size, got);
}

int writeAll(const File& file, const void* data, std::size_t size, std::size_t& written) {
    return writeHandle(handleOf(file), data, size, written);
}

int writeAll(StandardStream stream, const void* data, std::size_t size) {
    const HANDLE handle = standardHandle(stream);
    if (isHandle(handle) && isConsole(handle)) {
        return writeConsole(handle, std::string_view(static_cast<const char*>(data), size));
    }
    std::size_t written = 0;
    return writeHandle(handle, data, size, written);
}

int writeText(StandardStream stream, std::string_view text) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back('\r');
        }
        lines.push_back(c);
    }
    return writeAll(stream, lines.data(), lines.size());
}

int closeFile(File& file) {
    return ::CloseHandle(asHandle(file.release())) != 0 ? 0 : lastError();
}

int stampOf(const std::string& path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(widened(path).c_str(), GetFileExInfoStandard, &data) == 0) {
        return lastError();
    }
    stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    const std::uint64_t ticks = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime; // 100 ns each
    stamp.modified = static_cast<std::int64_t>(ticks) * 100;
    return 0;
}

int renameReplacing(const std::string& from, const std::string& to) {
    return ::MoveFileExW(widened(from).c_str(), widened(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0
               ? 0
               : lastError();
}

int removeFile(const std::string& path) {
    return ::DeleteFileW(widened(path).c_str()) != 0 ? 0 : lastError();
}

int makeFolder(const std::string& path) {
    return ::CreateDirectoryW(widened(path).c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS
               ? 0
               : lastError();
}

bool isTerminal(StandardStream stream) {
    return isConsole(standardHandle(stream));
}

std::string systemReason(int error) {
    switch (error) {
    case kFileInUse:
        return "file is in use by another program";
    case kFileLocked:
        return "part of the file is locked by another program";
    case kInvalidName:
        return "not a valid file name";
    case kDriveNotReady:
        return "drive is not ready";
    case kDeletePending:
        return "file is being deleted";
    default:
        break;
    }
    if (const std::string_view words = errorWords(error); !words.empty()) {
        return std::string(words);
    }
    if (error > kWindowsCode && error <= kWindowsCode + static_cast<int>(kLargestWindowsCode)) {
        return windowsReason(static_cast<DWORD>(error - kWindowsCode));
    }
    return "unknown error " + std::to_string(error);
}
