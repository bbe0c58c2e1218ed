/*
 * Decides whether an output path may be written, going from the name to the opened file's
 * identity. checkOutput does the tests in order and returns at the first refusal or error;
 * openOutputChecked wraps it so that a refusal never leaves the file open. When the check passes,
 * file is open and identity filled, unless the output does not exist yet.
 */
#include "cli/output_refusals.hpp"

#include <cerrno>

std::string sameAsInput(const FileIdentity& input, const FileIdentity& output) {
    return sameFile(input, output) ? "output is the same file as the input" : "";
}

namespace {

OutputCheck checkOutput(const std::string& path, const FileIdentity& input,
                        std::string_view standardOutputCarries, File& file, FileIdentity& identity) {
    // Both texts are made up front because a stream can be refused by its name or, further down,
    // by its identity.
    const std::string onOutput =
        "output is standard output, where " + std::string(standardOutputCarries) + " goes";
    const std::string onError = "output is standard error, where the messages go";
    if (StandardStream stream{}; namesStandardStream(path, stream) && stream != StandardStream::Input) {
        return {0, stream == StandardStream::Output ? onOutput : onError};
    }
    if (const int error = openExistingForWriting(path, file); error != 0) {
        // An absent file has nothing to lose and cannot be the input or a stream, so the remaining
        // tests are skipped and identity is not filled.
        return {error == ENOENT ? 0 : error, {}};
    }
    if (const int error = identify(file, identity); error != 0) {
        return {error, {}};
    }
    // Tested before the streams, so an output that is both the input and standard output is
    // reported as the input.
    if (std::string refusal = sameAsInput(input, identity); !refusal.empty()) {
        return {0, refusal};
    }
    struct Standard {
        StandardStream stream;
        std::string_view name;
        // A reference to one of the two strings above, which outlive the loop.
        const std::string& refusal;
    };
    for (const Standard& standard : {Standard{StandardStream::Output, "standard output", onOutput},
                                     Standard{StandardStream::Error, "standard error", onError}}) {
        FileIdentity standardIdentity;
        // EBADF means that the stream is closed, which is no ground for refusal; any other error
        // leaves the question open and refuses.
        if (const int error = identifyStandard(standard.stream, standardIdentity);
            error != 0 && error != EBADF) {
            return {0, "cannot tell whether the output is " + std::string(standard.name) + ": " +
                           systemReason(error)};
        }
        if (sameFile(identity, standardIdentity)) {
            return {0, standard.refusal};
        }
    }
    return {};
}

} // namespace

OutputCheck openOutputChecked(const std::string& path, const FileIdentity& input,
                              std::string_view standardOutputCarries, File& file, FileIdentity& identity) {
    OutputCheck check = checkOutput(path, input, standardOutputCarries, file, identity);
    // A refusal by name comes before the file is opened, so there may be nothing to close.
    if (check.refused() && file.isOpen()) {
        // Closed at once: a program that reads on after the refusal
        // (trelvo-check) must not hold open the pipe it reads from, whose
        // end would then never come.
        (void)closeFile(file);
    }
    return check;
}
