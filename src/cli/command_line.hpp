#pragma once

// The command lines of trelvo-check and trelvo-dump, read word by word one
// way for both: options first or among the files, "--" ending the options,
// "-" and every word that does not begin with "-" a file, and an option that
// takes a value given it after "=" or as the next word, whatever that word
// is. A pure unit, so that tests fill it from memory.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An option a program knows, as written ("--json", "-h").
struct CommandOption {
    std::string_view name;
    bool takesValue = false;
};

// One word of a command line, or an option with its value.
struct CommandWord {
    enum class Kind {
        Operand, // text: the word
        Option,  // text: the option's name; value: its value where it takes one
        Unknown, // text: the word, an option that the program does not know
        NoValue, // text: the option as written ("--clean" or "--clean="), with an empty value or none
    };
    Kind kind = Kind::Operand;
    std::string_view text;
    std::string_view value;
};

class CommandLine {
public:
    CommandLine(const std::vector<std::string>& words, std::span<const CommandOption> options)
        : words_(words), options_(options) {}

    // The next word, or false when the words are all read.
    bool next(CommandWord& word);

private:
    const std::vector<std::string>& words_;
    std::span<const CommandOption> options_;
    std::size_t at_ = 0;
    bool optionsEnded_ = false;
};
