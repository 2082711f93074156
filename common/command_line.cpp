#include "common/command_line.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace kestrune {

namespace {

constexpr std::string_view kEndOfOptions = "--";

bool looks_like_option(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)), app_("", program_) {
    // The programs write their own usage texts and answer --help themselves (help_version.h).
    app_.set_help_flag();
    // Words no option takes are collected and named by parse, in this house's wording.
    app_.allow_extras();
}

void CommandLine::value(const std::string& name, std::string_view kind,
                        std::optional<std::string>& target) {
    auto& option = value_options_.emplace_back(
        std::make_unique<ValueOption>(ValueOption{name, std::string(kind), {}, &target}));
    // Zero or one value per time given, every time kept: parse tells "needs a" and "given
    // twice" apart itself instead of taking CLI11's wording.
    app_.add_option(name, option->given)
        ->expected(0, 1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void CommandLine::values(const std::string& name, std::vector<std::string>& target) {
    app_.add_option(name, target)->expected(0, CLI::detail::expected_max_vector_size);
}

void CommandLine::flag(const std::string& name, bool& target) {
    app_.add_flag(name, target);
}

void CommandLine::operands(std::vector<std::string>& target) {
    operands_ = &target;
    app_.add_option("operands", operands_before_end_);
}

void CommandLine::operand(std::optional<std::string>& target) {
    operand_ = &target;
    app_.add_option("operands", operands_before_end_);
}

bool CommandLine::given(const std::string& name) const {
    const CLI::Option* option = app_.get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv) {
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    return parse(arguments);
}

std::optional<int> CommandLine::parse(std::span<const std::string_view> arguments) {
    // "--" is split off here rather than left to CLI11, so that every word after it is an operand
    // whatever options come before it.
    const auto end = std::find(arguments.begin(), arguments.end(), kEndOfOptions);
    // CLI11 takes its words last first.
    std::vector<std::string> words(std::make_reverse_iterator(end),
                                   std::make_reverse_iterator(arguments.begin()));
    try {
        app_.parse(words);
    } catch (const CLI::ParseError& error) {
        return refuse(error.what());
    }
    const std::vector<std::string> extras = app_.remaining();
    if (const auto unknown = std::find_if(extras.begin(), extras.end(), looks_like_option);
        unknown != extras.end()) {
        return refuse("unknown option " + *unknown);
    }
    std::vector<std::string> operands = std::move(operands_before_end_);
    operands.insert(operands.end(), extras.begin(), extras.end());
    if (end != arguments.end()) {
        operands.insert(operands.end(), std::next(end), arguments.end());
    }
    const std::size_t taken = operands_ != nullptr ? operands.size() : operand_ != nullptr ? 1 : 0;
    if (operands.size() > taken) {
        return refuse("unexpected argument \"" + operands[taken] + "\"");
    }
    for (const auto& option : value_options_) {
        if (option->given.size() > 1) {
            return refuse(option->name + " is given twice");
        }
        if (option->given.size() == 1 && option->given.front().empty()) {
            return refuse(option->name + " needs a " + option->kind);
        }
        if (option->given.size() == 1) {
            *option->target = option->given.front();
        }
    }
    if (operands_ != nullptr) {
        *operands_ = std::move(operands);
    } else if (operand_ != nullptr && !operands.empty()) {
        *operand_ = std::move(operands.front());
    }
    return std::nullopt;
}

int CommandLine::refuse(std::string_view problem) const {
    std::cerr << program_ << ": " << problem << '\n' << usage_ << std::flush;
    return kUsageStatus;
}

}  // namespace kestrune
