#pragma once

// What an output of any program must not be: the input itself (by path,
// hard link or symbolic link), or a standard stream where the program
// writes its own text, by name or by identity. The one place that words
// these refusals, for trelvo, trelvo-dump and trelvo-check alike.

#include "platform/platform.hpp"

#include <string>
#include <string_view>

// What refusing an output found: nothing (both empty), an error number from
// opening it (the platform words it), or the words of a refusal.
struct OutputCheck {
    int error = 0;
    std::string refusal;
    bool refused() const { return error != 0 || !refusal.empty(); }
};

// The refusal when the open output is the input itself, else empty.
std::string sameAsInput(const FileIdentity& input, const FileIdentity& output);

// Opens an output for writing without truncating or creating it, so that
// nothing of it is lost before it is refused: first a path that names
// standard output or standard error (whatever they are, a terminal or a
// pipe), then, when the file exists, one that is the input or either
// standard stream by another name. A standard stream that is a file but
// cannot be identified is taken to be the output: better refused than
// overwritten. standardOutputCarries says what the program writes there
// ("the time span"). An absent output is no error: file stays closed; a
// refused one is left closed.
OutputCheck openOutputChecked(const std::string& path, const FileIdentity& input,
                              std::string_view standardOutputCarries, File& file, FileIdentity& identity);
