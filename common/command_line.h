// How every program of the house reads its command line: one reader (CLI11 underneath), one set
// of rules, one wording for what is wrong.
//
//   --name VALUE, --name=VALUE   an option with a value; a value may start with "-" only in the
//                                second form ("--reason=-5%"); "-" alone is a value
//   --name                       a flag
//   --                           ends the options: every word after it is an operand, even one
//                                that looks like an option ("-- --x.json")
//   -                            as the value of a file option: standard input or output, where
//                                the option says so (common/standard_streams.h)
//
// A wrong command line gets "<program>: <problem>" and then the program's usage text on standard
// error, and the exit status 2 (kUsageStatus), before the program does anything. The problems:
//
//   unknown option --x            an option the program (or verb) does not take, named
//   unexpected argument "x"       an operand where the program takes none (or no more)
//   --x needs a FILE              an option without its value (FILE: the option's value kind)
//   --x is given twice            an option with a value, given more than once
//
// Parsing never throws; it is not thread-safe (one CommandLine per thread).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The exit status of a command line the program cannot take.
inline constexpr int kUsageStatus = 2;

class CommandLine {
  public:
    // `program` starts every message ("docweave fill"); `usage` follows it, as it is.
    CommandLine(std::string program, std::string usage);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // An option that takes one value, at most once; `kind` names the value in messages ("FILE").
    // `target` is set when it is given.
    void value(const std::string& name, std::string_view kind, std::optional<std::string>& target);
    // An option that takes every value up to the next option ("--request A.json B.json"), and may
    // be given more than once; the values gather in `target` in order. Given with no value, it
    // leaves `target` as it was: the program decides what that means.
    void values(const std::string& name, std::vector<std::string>& target);
    // A flag; `target` becomes true when it is given (once or more).
    void flag(const std::string& name, bool& target);
    // The words that are no option, in order, those after "--" last. Without a call to operands
    // or operand the program takes none, and the first one is an unexpected argument.
    void operands(std::vector<std::string>& target);
    // At most one word that is no option ("docweave text FILE.docx"); a second one is an
    // unexpected argument. `target` is set when it is given.
    void operand(std::optional<std::string>& target);

    // True when `name` was on the command line (after parse).
    bool given(const std::string& name) const;

    // Reads `arguments` (the words after the program's, or the verb's, name). Returns nullopt when
    // they fit; otherwise says the first problem (above) and returns kUsageStatus.
    std::optional<int> parse(std::span<const std::string_view> arguments);
    std::optional<int> parse(int argc, const char* const* argv);  // argv[1..argc)

    // Says `problem` the same way ("<program>: <problem>", then the usage) and returns
    // kUsageStatus: for what the program checks itself after parse.
    int refuse(std::string_view problem) const;

  private:
    struct ValueOption {
        std::string name;
        std::string kind;
        std::vector<std::string> given;  // one entry per time it was given ("" without a value)
        std::optional<std::string>* target;
    };

    std::string program_;
    std::string usage_;
    CLI::App app_;
    std::vector<std::unique_ptr<ValueOption>> value_options_;
    std::vector<std::string> operands_before_end_;
    std::vector<std::string>* operands_ = nullptr;
    std::optional<std::string>* operand_ = nullptr;
};

}  // namespace kestrune
