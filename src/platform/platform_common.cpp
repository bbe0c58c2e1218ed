// What the platform units share: the parts of a File and a FileIdentity that
// do not depend on how the system names an open file.

#include "platform/platform.hpp"

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        File dropped(release());
        handle_ = other.release();
    }
    return *this;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    const bool comparable = (a.kind == FileKind::Regular || a.kind == FileKind::Pipe) && a.kind == b.kind;
    return comparable && a.device == b.device && a.index == b.index;
}

bool namesStandardStream(std::string_view path, StandardStream& stream) {
    static constexpr StandardStream kByNumber[] = {StandardStream::Input, StandardStream::Output,
                                                   StandardStream::Error};
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() == prefix.size() + 1 && path.starts_with(prefix) && path.back() >= '0' &&
            path.back() <= '2') {
            stream = kByNumber[path.back() - '0'];
            return true;
        }
    }
    if (path == "/dev/stdin") {
        stream = StandardStream::Input;
    } else if (path == "/dev/stdout") {
        stream = StandardStream::Output;
    } else if (path == "/dev/stderr") {
        stream = StandardStream::Error;
    } else {
        return false;
    }
    return true;
}
