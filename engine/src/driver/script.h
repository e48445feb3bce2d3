// Driver scripts: one command a line, '#' starts a comment. The whole script is
// parsed before the game boots, so a typo on line 90 fails at once, not after
// a minute of play.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace engine::driver {

// A command's kind. The table in commands.cpp has an entry for each, in this
// order, and checks that the last one here is its last.
enum class Op {
    Network,        // text: online | offline
    Memory,         // number: MB
    Ads,            // text: format, text2: policy, number: N for "fail N"
    AdsAutoclose,   // text: reward | skip | off
    Analytics,      // text: available | unavailable
    Pref,           // text: int | float, text2: key, number: value
    Boot,
    Wait,           // number: seconds
    Frames,         // number: count
    Call,           // text: Class.Operation, text2: argument (may be empty), hasArg
    Press,          // text: path
    Hold,
    Release,
    Key,            // text: up
    Enter,          // text: trigger path, text2: body path
    Ad,             // text: reward | skip | fail
    ClaimDaily,
    Prefs,
    Active,         // text: path
    Text,           // text: path
    Scene,
    Timescale,
    Screenshot,     // text: name
    Keys,           // words: the keys held from now on (none: no key)
    Stick,          // number, number2: the on-screen stick's value, x right and y forward
    Widgets,        // text: the label of the dump (may be empty)
    Device,
    PlayRandomly,   // number: seconds
    Inspect,        // text: path, text2: component or object key (may be empty), hasArg and words[0]: field
    Sounds,
    Count,          // text: the path pattern
    Date,           // number: days since 1970-01-01 the device's calendar shows
    Seed,           // text: the seed the script was recorded with
    Cancel,         // text: path (a held button released away from it)
    Touch,
    Slider,         // text: path, number: value
    ExportProgress,
    ImportProgress, // text: the code
    Hidden,         // text: on | off
    Motion,         // text: "reduce" or "no-preference", the device's reduced-motion setting
};

struct Command {
    Op op;
    int line = 0;
    std::string text, text2;
    double number = 0;
    double number2 = 0;
    bool hasArg = false;
    std::vector<std::string> words;
};

// Keys by their script names: up, down, left, right, w, a, s, d, space, enter,
// escape.
std::optional<Key> keyFromName(std::string_view name);

class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
    int line;
};

std::vector<Command> parseScript(std::string_view text);

// One line a command, "USAGE  what it does", in the order of the driver's
// command table: what --help lists.
std::vector<std::string> commandHelp();

}  // namespace engine::driver
