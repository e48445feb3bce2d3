/*
 * Turns script text into a list of Commands in one pass. parseScript() cuts the text into lines
 * and words, picks the command table's entry for them, and lets that entry's parse function fill
 * the Command from a ScriptLine. The first bad line throws a ScriptError with its number, so a
 * caller gets the whole script or nothing. Matching, usage errors and the help text all read the
 * same table.
 */
#include "driver/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "driver/commands.h"

namespace engine::driver {
namespace {

std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Checked at the start of a word only: `a #b` ends after `a`, while `a#b` stays one word.
        if (i >= line.size() || line[i] == '#') break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// How many of the line's first words an entry's words are: all of them, or
// none when they differ.
std::size_t matchedWords(const std::vector<std::string>& line, std::string_view words) {
    std::size_t n = 0;
    // The bound is inclusive so that the step past the last word ends the loop. For "ads
    // autoclose", i goes 0, 4, 14 against a size of 13, and n ends at 2.
    for (std::size_t i = 0; i <= words.size(); ++n) {
        std::size_t end = std::min(words.find(' ', i), words.size());
        if (n >= line.size() || line[n] != words.substr(i, end - i)) return 0;
        i = end + 1;
    }
    return n;
}

// The line's command: the entry naming most of its first words, so that
// `ads autoclose ...` is that command and not `ads`.
const CommandEntry* entryFor(const std::vector<std::string>& line) {
    const CommandEntry* best = nullptr;
    std::size_t bestWords = 0;
    for (const CommandEntry& e : commandTable())
        if (std::size_t n = matchedWords(line, e.words); n > bestWords) {
            best = &e;
            bestWords = n;
        }
    return best;
}

// Every form of the command a line names, as a usage error quotes them.
std::string usageOf(const std::string& command) {
    std::string usage;
    for (const CommandEntry& e : commandTable())
        if (e.words.substr(0, e.words.find(' ')) == command) {
            if (!usage.empty()) usage += ", or ";
            usage += e.usage;
        }
    return usage;
}

}  // namespace

void ScriptLine::fail(const std::string& message) const { throw ScriptError(number_, message); }

// words_[0] exists because parseScript() skips lines without words.
void ScriptLine::failUsage() const { fail("usage: " + usageOf(words_[0])); }

void ScriptLine::oneOf(std::size_t i, std::initializer_list<std::string_view> choices, std::string_view usage) const {
    for (std::string_view c : choices)
        if (words_[i] == c) return;
    fail("unknown choice \"" + words_[i] + "\"; usage: " + (usage.empty() ? usageOf(words_[0]) : std::string(usage)));
}

// True only if the whole word is a finite number: `12x`, `inf` and `nan` are refused. `out` may
// have been changed even when the result is false, so use it only on true.
bool ScriptLine::number(std::size_t i, double& out) const {
    const std::string& s = words_[i];
    const char* begin = s.data();
    const char* end = begin + s.size();
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
    // This libc++ (the browser build's) reads no floating-point from_chars;
    // strtod reads the same words once the forms from_chars refuses are.
    if (s.empty() || s.front() == '+' || s.find_first_of("xX") != std::string::npos) return false;
    char* ptr = nullptr;
    out = std::strtod(begin, &ptr);
    return ptr == end && std::isfinite(out);
#else
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
#endif
}

// Reads an integer from 0 to max, so `1.5` and `1e3` are refused, as is a value too big for long
// long. `out` is written only on success.
bool ScriptLine::count(std::size_t i, double& out, long long max) const {
    const std::string& s = words_[i];
    long long v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || v < 0 || v > max) return false;
    out = static_cast<double>(v);
    return true;
}

std::optional<Key> keyFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Key> kKeys[] = {
        {"up", Key::Up},     {"down", Key::Down},   {"left", Key::Left},   {"right", Key::Right},
        {"w", Key::W},       {"a", Key::A},         {"s", Key::S},         {"d", Key::D},
        {"space", Key::Space}, {"enter", Key::Enter}, {"escape", Key::Escape},
    };
    for (const auto& [n, k] : kKeys)
        if (n == name) return k;
    return std::nullopt;
}

std::vector<Command> parseScript(std::string_view text) {
    std::vector<Command> commands;
    int lineNo = 0;
    std::size_t pos = 0;
    // Inclusive, so a text ending in a line break gets one more, empty line, which ends the loop
    // below.
    while (pos <= text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so error messages give the line as
        // an editor shows it.
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        auto words = split(raw);
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const CommandEntry* entry = entryFor(words);
        if (!entry) throw ScriptError(lineNo, "unknown command \"" + words[0] + "\"");
        Command c{};
        c.op = entry->op;
        c.line = lineNo;
        // `words` is moved away here, so the unknown-command error has to read it earlier.
        entry->parse(ScriptLine(lineNo, raw, std::move(words)), c);
        commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    return commands;
}

std::vector<std::string> commandHelp() {
    // The usages line up in a column, but a long one does not push every help
    // text to the right.
    constexpr std::size_t kColumn = 32, kGap = 2;
    std::vector<std::string> lines;
    for (const CommandEntry& e : commandTable()) {
        std::string line(e.usage);
        // A 10-character usage gets 22 spaces, and its help starts at column 32. One of 31
        // characters no longer fits with the gap, so it gets just 2 spaces.
        line.append(line.size() + kGap <= kColumn ? kColumn - line.size() : kGap, ' ');
        line += e.help;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace engine::driver
