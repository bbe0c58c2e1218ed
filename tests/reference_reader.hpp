#pragma once

// The navigation text reader written the plain way: one character at a time
// over the whole text in memory, each rule as it is stated, nothing fast. The
// tests and the fuzzer hold the real reader to it.

#include "core/nav_reader.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

// White space of the "C" locale.
inline bool isPlainWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The characters a number takes, as the rules state them: an optional leading
// sign; then digits, one decimal point before any exponent marker, one
// exponent marker after a digit, and one sign directly after the marker.
struct PlainGrammar {
    bool digit = false;
    bool point = false;
    bool exponent = false;
    bool signMayFollow = true;

    bool accept(char c) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '+' || c == '-') {
            if (!signMayFollow) {
                return false;
            }
        } else if (c == '.') {
            if (point || exponent) {
                return false;
            }
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent || !digit) {
                return false;
            }
            exponent = true;
            signMayFollow = true;
            return true;
        } else {
            return false;
        }
        signMayFollow = false;
        return true;
    }
};

// The whole taken text through from_chars: its longest leading decimal
// number, which ignores an exponent marker that no digit follows.
inline ReadFault::Kind plainConvert(const std::string& taken, bool hasDigit, double& value) {
    if (!hasDigit) {
        return ReadFault::Kind::NotANumber;
    }
    const char* first = taken.data() + (taken.front() == '+' ? 1 : 0);
    double converted = 0.0;
    const auto result = std::from_chars(first, taken.data() + taken.size(), converted);
    if (result.ec == std::errc::result_out_of_range) {
        return ReadFault::Kind::OutOfRange;
    }
    if (result.ec != std::errc{}) {
        return ReadFault::Kind::NotANumber;
    }
    value = converted;
    return ReadFault::Kind::None;
}

class ReferenceReader {
public:
    explicit ReferenceReader(std::string_view text) : text_(text) {}

    ReadOutcome read(NavSample& sample) {
        double* const fields[] = {&sample.time,    &sample.column2, &sample.column3, &sample.column4,
                                  &sample.column5, &sample.column6, &sample.column7};
        for (double* field : fields) {
            const Number number = readNumber(*field);
            if (number == Number::End) {
                return ReadOutcome::EndOfInput;
            }
            if (number == Number::Failed) {
                return ReadOutcome::Malformed;
            }
        }
        // The rest of the line: at most 512 characters, the line feed included.
        for (int taken = 0; taken < 512; ++taken) {
            const int c = peek();
            if (c < 0) {
                endMet_ = true;
                break;
            }
            take();
            if (c == '\n') {
                break;
            }
        }
        return ReadOutcome::Complete;
    }

    std::uint64_t position() const { return position_; }
    std::uint64_t line() const { return line_; }
    const ReadFault& fault() const { return fault_; }

private:
    enum class Number { Stored, Failed, End };

    // The next character as text mode gives it (CR LF as LF), or -1 at the end.
    int peek() const {
        if (offset_ >= text_.size()) {
            return -1;
        }
        if (text_[offset_] == '\r' && offset_ + 1 < text_.size() && text_[offset_ + 1] == '\n') {
            return '\n';
        }
        return static_cast<unsigned char>(text_[offset_]);
    }

    void take() {
        const int c = peek();
        offset_ += (c == '\n' && text_[offset_] == '\r') ? 2u : 1u;
        ++position_;
        if (c == '\n') {
            ++line_;
        }
    }

    Number readNumber(double& value) {
        if (endMet_) {
            return Number::End;
        }
        while (peek() >= 0 && isPlainWhite(static_cast<char>(peek()))) {
            take();
        }
        if (peek() < 0) {
            endMet_ = true;
            return Number::End;
        }
        const std::uint64_t line = line_;
        PlainGrammar grammar;
        std::string taken;
        while (peek() >= 0 && grammar.accept(static_cast<char>(peek()))) {
            taken += static_cast<char>(peek());
            take();
        }
        if (peek() < 0) {
            endMet_ = true;
        }
        const ReadFault::Kind fault = plainConvert(taken, grammar.digit, value);
        if (fault == ReadFault::Kind::None) {
            return Number::Stored;
        }
        if (endMet_) {
            return Number::End;
        }
        // What a message shows: the taken text and what follows it up to
        // white space, 40 bytes at most; nothing more is taken.
        fault_.kind = fault;
        fault_.line = line;
        fault_.text = taken.substr(0, kFaultTextLimit);
        fault_.textCut = taken.size() > kFaultTextLimit;
        for (std::size_t at = offset_; !fault_.textCut && at < text_.size(); ++at) {
            char c = text_[at];
            if (c == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n') {
                c = '\n';
            }
            if (isPlainWhite(c)) {
                break;
            }
            if (fault_.text.size() == kFaultTextLimit) {
                fault_.textCut = true;
                break;
            }
            fault_.text.push_back(c);
        }
        return Number::Failed;
    }

    std::string_view text_;
    std::size_t offset_ = 0;     // in the raw text
    std::uint64_t position_ = 0; // in the text as read, CR LF counting once
    std::uint64_t line_ = 1;
    bool endMet_ = false;
    ReadFault fault_;
};
