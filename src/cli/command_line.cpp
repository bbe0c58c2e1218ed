/*
 * Walks the words with one cursor, at_: a call to next takes one word, or two where an option's
 * value is the following word, so a caller loops until it returns false. The views in a
 * CommandWord point into the word list and the option names, which must outlive it.
 */
#include "cli/command_line.hpp"

bool CommandLine::next(CommandWord& word) {
    // Only the first "--" is dropped: a later one is an operand.
    if (at_ < words_.size() && !optionsEnded_ && words_[at_] == "--") {
        optionsEnded_ = true;
        ++at_;
    }
    if (at_ == words_.size()) {
        return false;
    }
    const std::string_view text = words_[at_++];
    if (optionsEnded_ || text == "-" || text.empty() || text[0] != '-') {
        word = {CommandWord::Kind::Operand, text, {}};
        return true;
    }
    for (const CommandOption& option : options_) {
        if (text == option.name && !option.takesValue) {
            word = {CommandWord::Kind::Option, option.name, {}};
            return true;
        }
        // A longer word such as "--cleaner" also starts with "--clean"; it passes both tests below
        // and the search goes on.
        if (!option.takesValue || !text.starts_with(option.name)) {
            continue;
        }
        if (text.size() == option.name.size()) { // the value is the next word
            const std::string_view value = at_ < words_.size() ? std::string_view(words_[at_++]) : "";
            word = {value.empty() ? CommandWord::Kind::NoValue : CommandWord::Kind::Option, option.name,
                    value};
            return true;
        }
        if (text[option.name.size()] == '=') {
            const std::string_view value = text.substr(option.name.size() + 1);
            word = value.empty() ? CommandWord{CommandWord::Kind::NoValue, text, {}}
                                 : CommandWord{CommandWord::Kind::Option, option.name, value};
            return true;
        }
    }
    word = {CommandWord::Kind::Unknown, text, {}};
    return true;
}
