// What the platform units share: the parts of a File and a FileIdentity that
// do not depend on how the system names an open file.

#include "platform.hpp"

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
