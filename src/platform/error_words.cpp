/*
 * Turns an error number into fixed text with one switch, keeping no state and making no system
 * call. The cases use the macros because the numbers behind them differ between systems.
 * systemReason passes its number through here and builds a text of its own when the view comes
 * back empty.
 */
#include "platform/error_words.hpp"

#include <cerrno>

// Each view refers to a string literal, so it stays valid for the whole run and nobody has to free
// it.
std::string_view errorWords(int error) {
    switch (error) {
    case EPERM:
        return "operation not permitted";
    case ENOENT:
        return "no such file or directory";
    case ESRCH:
        return "no such process";
    case EINTR:
        return "interrupted system call";
    case EIO:
        return "input/output error";
    case ENXIO:
        return "no such device or address";
    case E2BIG:
        return "argument list too long";
    case EBADF:
        return "bad file descriptor";
    // EWOULDBLOCK has the same value on Linux, where a case for it as well would be a duplicate
    // label and fail to compile.
    case EAGAIN:
        return "resource temporarily unavailable";
    case ENOMEM:
        return "cannot allocate memory";
    case EACCES:
        return "permission denied";
    case EFAULT:
        return "bad address";
    case EBUSY:
        return "device or resource busy";
    case EEXIST:
        return "file exists";
    case EXDEV:
        return "invalid cross-device link";
    case ENODEV:
        return "no such device";
    case ENOTDIR:
        return "not a directory";
    case EISDIR:
        return "is a directory";
    case EINVAL:
        return "invalid argument";
    case ENFILE:
        return "too many open files in system";
    case EMFILE:
        return "too many open files";
    case ENOTTY:
        return "inappropriate ioctl for device";
    case ETXTBSY:
        return "text file busy";
    case EFBIG:
        return "file too large";
    case ENOSPC:
        return "no space left on device";
    case ESPIPE:
        return "illegal seek";
    case EROFS:
        return "read-only file system";
    case EMLINK:
        return "too many links";
    case EPIPE:
        return "broken pipe";
    case EDEADLK:
        return "resource deadlock avoided";
    case ENAMETOOLONG:
        return "file name too long";
    case ENOLCK:
        return "no locks available";
    case ENOSYS:
        return "function not implemented";
    case ENOTEMPTY:
        return "directory not empty";
    case ELOOP:
        return "too many levels of symbolic links";
    case EILSEQ:
        return "invalid or incomplete multibyte or wide character";
    case ENOTSUP:
        return "operation not supported";
    case EOVERFLOW:
        return "value too large for defined data type";
    case ENOBUFS:
        return "no buffer space available";
    case ENOTCONN:
        return "transport endpoint is not connected";
    case ECONNRESET:
        return "connection reset by peer";
    case ETIMEDOUT:
        return "connection timed out";
#ifdef ESTALE
    // Standard C++ does not require this macro or EDQUOT, so each case exists only where the
    // system defines its macro.
    case ESTALE:
        return "stale file handle";
#endif
#ifdef EDQUOT
    case EDQUOT:
        return "disk quota exceeded";
#endif
    default:
        break;
    }
    // Zero has no case and ends here too: systemReason(0) gives "unknown error 0".
    return {};
}
