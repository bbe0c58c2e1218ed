#pragma once

// Random lines for the tests of the line kernels and of the checker.

#include "core/nav_reader.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Lines of every shape near the common form: seven plain numbers of random
// length, sign and point, and then, on most lines, one change that may take
// the line out of the form.
class LineMaker {
public:
    // Without longRests, no rest of line at the reader's limit: the lines of
    // the checker's cleaned text, which leaves out the last line of a sample
    // cut short when that line's rest runs to the limit (it reports it).
    explicit LineMaker(std::uint64_t seed, bool longRests = true) : random_(seed), longRests_(longRests) {}

    std::string line() {
        std::vector<std::string> numbers;
        for (int column = 0; column < 7; ++column) {
            numbers.push_back(number(pick(50) == 0 ? 16 : 1 + pick(15)));
        }
        std::vector<std::string> separators(6, " ");
        std::string end = "\n";
        switch (pick(30)) {
        case 0: // a tab
            separators[pick(6)] = "\t";
            break;
        case 1: // two separators in a row
            separators[pick(6)] = pick(2) == 0 ? "  " : " \t";
            break;
        case 2: // a CR, or white space, before the line feed: a rest of line
            end = pick(3) == 0 ? "\r\n" : pick(2) == 0 ? " \n" : "\t\n";
            break;
        case 3: // a rest of line, of the longest length the reader throws away or one more
            end = pick(3) == 0                  ? " 8\n"
                  : pick(2) == 0 || !longRests_ ? " # note\n"
                                                : std::string(kRestOfLineLimit - 1 + pick(2), 'r') + "\n";
            break;
        case 4: // six or eight numbers
            if (pick(2) == 0) {
                numbers.pop_back();
                separators.pop_back();
            } else {
                numbers.push_back(number(3));
                separators.emplace_back(" ");
            }
            break;
        case 5: // an exponent
            numbers[pick(7)] += pick(2) == 0 ? "e5" : "E-3";
            break;
        case 6: // a zero time
            numbers[0] = pick(2) == 0 ? "-0" : pick(2) == 0 ? "+0.000" : "0.";
            break;
        case 7: // a second point, or a sign within
            numbers[pick(7)].insert(1, pick(2) == 0 ? "." : "-");
            break;
        case 8: // a number with no digit
            numbers[pick(7)] = std::string(pick(2) == 0 ? "-" : "") + (pick(2) == 0 ? "." : "+");
            break;
        case 9: // a byte that belongs to no number, among them the neighbours of the digits
            numbers[pick(7)].insert(pick(2), 1, "x,\v\f\r\x80:/"[pick(8)]);
            break;
        case 10: // white space before the first number
            numbers[0].insert(0, pick(2) == 0 ? " " : "\t");
            break;
        case 11: // a number far too long
            numbers[pick(7)] = std::string(17 + pick(40), '7');
            break;
        case 12: // the longest of the form: sign, 15 digits, point
            numbers[pick(7)] = "-12345678901234.5";
            break;
        case 13: // an empty line
            return "\n";
        case 14: // a line feed in place of a separator: one sample over two lines
            separators[pick(6)] = "\n";
            break;
        case 15: // aligned columns: runs of blanks everywhere, ends too, now and then
                 // longer than the vector kernels find in one load
            for (std::string& separator : separators) {
                separator = std::string(1 + pick(pick(8) == 0 ? 20 : 4), pick(5) == 0 ? '\t' : ' ');
            }
            numbers[0].insert(0, std::string(pick(pick(8) == 0 ? 20 : 4), ' '));
            end = std::string(pick(3) == 0 ? 60 + pick(10) : pick(3), ' ') + "\n";
            break;
        case 16: // exponents, from the everyday to beyond the range
            for (std::string& number : numbers) {
                if (pick(2) == 0) {
                    const int exponent =
                        pick(4) == 0 ? static_cast<int>(pick(700)) - 350 : static_cast<int>(pick(21)) - 10;
                    number += (pick(2) == 0 ? "e" : "E") + std::string(pick(3) == 0 ? "+" : "") +
                              (pick(4) == 0 ? "0" : "") + std::to_string(exponent);
                }
            }
            break;
        case 17: { // 16 to 20 digits, leading zeros that do not count
            std::string& chosen = numbers[pick(7)];
            chosen = number(16 + pick(5));
            chosen.insert(chosen[0] == '-' || chosen[0] == '+' ? 1 : 0, std::string(pick(3), '0'));
            break;
        }
        default: // as made
            break;
        }
        std::string text;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            text += numbers[i];
            text += i < separators.size() ? separators[i] : "";
        }
        return text + end;
    }

private:
    unsigned pick(unsigned count) { return static_cast<unsigned>(random_() % count); }

    // A plain number of the given count of digits: a sign or none, the point
    // anywhere among the digits or none, leading zeros now and then.
    std::string number(unsigned digits) {
        std::string text;
        for (unsigned i = 0; i < digits; ++i) {
            text += static_cast<char>('0' + (pick(8) == 0 ? 0 : pick(10)));
        }
        if (pick(8) != 0) {
            text.insert(pick(digits + 1), 1, '.');
        }
        const unsigned sign = pick(4);
        return (sign == 0 ? "-" : sign == 1 ? "+" : "") + text;
    }

    std::mt19937_64 random_;
    bool longRests_;
};
