#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::array<CommandOption, 3> kOptions{{{"--json"}, {"--clean", true}, {"-h"}}};

// The words a command line reads as, each as kind:text[=value].
std::string wordsOf(const std::vector<std::string>& args) {
    CommandLine line(args, kOptions);
    std::string read;
    for (CommandWord word; line.next(word);) {
        constexpr std::array<const char*, 4> kKinds{"operand", "option", "unknown", "no value"};
        read += std::string(read.empty() ? "" : " ") + kKinds.at(static_cast<std::size_t>(word.kind)) + ":" +
                std::string(word.text) + (word.value.empty() ? "" : "=" + std::string(word.value));
    }
    return read;
}

TEST(CommandLine, ReadsOptionsValuesAndOperandsOneWay) {
    const struct {
        std::vector<std::string> args;
        std::string words;
    } cases[] = {
        {{"a.nav", "--json", "-", "b.nav"}, "operand:a.nav option:--json operand:- operand:b.nav"},
        {{"-h", ""}, "option:-h operand:"},
        // a value after "=" or as the next word, whatever it is
        {{"--clean=out.nav", "x"}, "option:--clean=out.nav operand:x"},
        {{"--clean", "--json", "x"}, "option:--clean=--json operand:x"},
        {{"--clean", "--"}, "option:--clean=--"},
        // no value: empty after "=", an empty next word, or no next word
        {{"--clean="}, "no value:--clean="},
        {{"--clean", ""}, "no value:--clean"},
        {{"x", "--clean"}, "operand:x no value:--clean"},
        // "--" ends the options once; what the program does not know
        {{"--", "--json", "--", "-h"}, "operand:--json operand:-- operand:-h"},
        {{"--jsonx", "--json=1", "--cleanx", "-x"},
         "unknown:--jsonx unknown:--json=1 unknown:--cleanx unknown:-x"},
        {{}, ""},
    };
    for (const auto& [args, words] : cases) {
        EXPECT_EQ(wordsOf(args), words);
    }
}

} // namespace
