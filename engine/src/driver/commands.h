// The driver's commands, in one table (commands.cpp). An entry is one command
// as scripts write it: the words a line starts with, its usage, one line of
// help, how the rest of the line parses into a Command and how the driver runs
// it. parseScript finds a line's entry by its words, Driver runs a Command
// through the entry of its op, and --help prints one line an entry, so a
// command added to the table is parsed, run and listed at once.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/script.h"

namespace engine::driver {

class Session;

// A script line while its entry parses it.
class ScriptLine {
public:
    ScriptLine(int number, std::string_view text, std::vector<std::string> words)
        : number_(number), text_(text), words_(std::move(words)) {}

    int number() const { return number_; }
    // The whole line, for an argument that may hold spaces.
    std::string_view text() const { return text_; }
    std::size_t size() const { return words_.size(); }
    const std::string& operator[](std::size_t i) const { return words_[i]; }
    const std::vector<std::string>& words() const { return words_; }

    [[noreturn]] void fail(const std::string& message) const;
    // "usage: ..." with every form of the line's command (both of `ads`).
    [[noreturn]] void failUsage() const;
    void need(std::size_t words) const {
        if (size() != words) failUsage();
    }
    // Word i is one of `choices`, or an error quoting it with `usage`, by
    // default the command's own.
    void oneOf(std::size_t i, std::initializer_list<std::string_view> choices, std::string_view usage = {}) const;
    // Word i as a finite number, or false.
    bool number(std::size_t i, double& out) const;
    // Word i as a whole number from 0 to max, or false: a fraction, a sign or
    // a value past max is refused rather than wrapped or clamped.
    bool count(std::size_t i, double& out, long long max) const;

private:
    int number_;
    std::string_view text_;
    std::vector<std::string> words_;
};

struct CommandEntry {
    Op op;
    std::string_view words;  // what a line of it starts with: "boot", "ads autoclose"
    std::string_view usage;  // as usage errors and --help quote it
    std::string_view help;   // what it does, in a few words
    // Reads the line into the command (op and line are set by the parser);
    // throws ScriptError.
    void (*parse)(const ScriptLine& line, Command& into);
    // Runs the command; throws DriverError.
    void (*run)(Session& session, const Command& command);
};

// Every command, in Op order.
std::span<const CommandEntry> commandTable();
const CommandEntry& commandFor(Op op);

}  // namespace engine::driver
