#include "driver/script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace engine::driver {
namespace {

std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

bool toNumber(const std::string& s, double& out) {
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

// A whole number from 0 to max; anything else (a fraction, a sign, a value
// past max) is refused rather than wrapped or clamped.
bool toCount(const std::string& s, double& out, long long max) {
    long long v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || v < 0 || v > max) return false;
    out = static_cast<double>(v);
    return true;
}

// The longest stretch one `wait` or `frames` line may run: a day of game time.
// Longer is a typo, and would hold a bot or CI for hours.
constexpr double kMaxWaitSeconds = 24 * 60 * 60;
constexpr long long kMaxFrames = static_cast<long long>(kMaxWaitSeconds) * 60;
// Memory the device may report, in MB: up to 1 TiB.
constexpr long long kMaxMemoryMB = 1 << 20;
// Ad failures queued by one `ads FORMAT fail N` line.
constexpr long long kMaxAdFailures = 1000000;

constexpr const char* kKeyNames = "up, down, left, right, w, a, s, d, space, enter, escape";

}  // namespace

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
    while (pos <= text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        auto w = split(raw);
        if (w.empty()) {
            if (end == text.size()) break;
            continue;
        }
        Command c{};
        c.line = lineNo;
        const std::string& verb = w[0];
        auto need = [&](std::size_t n, const char* usage) {
            if (w.size() != n) throw ScriptError(lineNo, std::string("usage: ") + usage);
        };
        auto oneOf = [&](const std::string& word, std::initializer_list<const char*> options, const char* usage) {
            for (const char* o : options)
                if (word == o) return;
            throw ScriptError(lineNo, "unknown choice \"" + word + "\"; usage: " + usage);
        };

        if (verb == "network") {
            need(2, "network online|offline");
            oneOf(w[1], {"online", "offline"}, "network online|offline");
            c.op = Op::Network;
            c.text = w[1];
        } else if (verb == "memory") {
            need(2, "memory MB");
            if (!toCount(w[1], c.number, kMaxMemoryMB) || c.number <= 0)
                throw ScriptError(lineNo, "memory takes a size in MB, 1 to " + std::to_string(kMaxMemoryMB));
            c.op = Op::Memory;
        } else if (verb == "ads") {
            const char* usage =
                "ads interstitial|rewarded|appopen|banner|mrec fill|nofill|fail N|fail-display, or ads autoclose "
                "reward|skip|off";
            if (w.size() >= 2 && w[1] == "autoclose") {
                need(3, usage);
                oneOf(w[2], {"reward", "skip", "off"}, usage);
                c.op = Op::AdsAutoclose;
                c.text = w[2];
            } else {
                if (w.size() < 3) throw ScriptError(lineNo, std::string("usage: ") + usage);
                oneOf(w[1], {"interstitial", "rewarded", "appopen", "banner", "mrec"}, usage);
                oneOf(w[2], {"fill", "nofill", "fail", "fail-display"}, usage);
                c.op = Op::Ads;
                c.text = w[1];
                c.text2 = w[2];
                if (w[2] == "fail") {
                    need(4, usage);
                    if (!toCount(w[3], c.number, kMaxAdFailures))
                        throw ScriptError(lineNo, "fail takes a count, 0 to " + std::to_string(kMaxAdFailures));
                } else {
                    need(3, usage);
                }
            }
        } else if (verb == "analytics") {
            need(2, "analytics available|unavailable");
            oneOf(w[1], {"available", "unavailable"}, "analytics available|unavailable");
            c.op = Op::Analytics;
            c.text = w[1];
        } else if (verb == "pref") {
            need(4, "pref int|float KEY VALUE");
            oneOf(w[1], {"int", "float"}, "pref int|float KEY VALUE");
            c.op = Op::Pref;
            c.text = w[1];
            c.text2 = w[2];
            if (w[1] == "int") {
                long long v = 0;
                auto [ptr, ec] = std::from_chars(w[3].data(), w[3].data() + w[3].size(), v);
                if (ec != std::errc() || ptr != w[3].data() + w[3].size() || v < INT32_MIN || v > INT32_MAX)
                    throw ScriptError(lineNo, "pref int takes a whole number, found \"" + w[3] + "\"");
                c.number = static_cast<double>(v);
            } else if (!toNumber(w[3], c.number)) {
                throw ScriptError(lineNo, "pref float takes a number, found \"" + w[3] + "\"");
            }
        } else if (verb == "boot") {
            need(1, "boot");
            c.op = Op::Boot;
        } else if (verb == "wait") {
            need(2, "wait SECONDS");
            if (!toNumber(w[1], c.number) || c.number < 0 || c.number > kMaxWaitSeconds)
                throw ScriptError(lineNo, "wait takes seconds, 0 to " + std::to_string(static_cast<long long>(kMaxWaitSeconds)));
            c.op = Op::Wait;
        } else if (verb == "frames") {
            need(2, "frames N");
            if (!toCount(w[1], c.number, kMaxFrames))
                throw ScriptError(lineNo, "frames takes a count, 0 to " + std::to_string(kMaxFrames));
            c.op = Op::Frames;
        } else if (verb == "call") {
            if (w.size() < 2) throw ScriptError(lineNo, "usage: call CLASS.OPERATION [ARG]");
            if (w[1].find('.') == std::string::npos || w[1].front() == '.' || w[1].back() == '.')
                throw ScriptError(lineNo, "call names CLASS.OPERATION, found \"" + w[1] + "\"");
            c.op = Op::Call;
            c.text = w[1];
            if (w.size() > 2) {
                // The argument is the rest of the line, so texts may hold spaces.
                std::string_view rest = raw.substr(raw.find(w[1]) + w[1].size());
                auto hash = rest.find(" #");
                if (hash != std::string_view::npos) rest = rest.substr(0, hash);
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
                if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
                c.text2 = std::string(rest);
                c.hasArg = true;
            }
        } else if (verb == "press" || verb == "hold" || verb == "release") {
            need(2, (verb + " PATH").c_str());
            c.op = verb == "press" ? Op::Press : verb == "hold" ? Op::Hold : Op::Release;
            c.text = w[1];
        } else if (verb == "key") {
            // A tap of the up arrow, as the races' key check wants; walking keys
            // are held with `keys`.
            need(2, "key up");
            oneOf(w[1], {"up"}, "key up (hold other keys with keys NAME...)");
            c.op = Op::Key;
            c.text = w[1];
        } else if (verb == "keys") {
            if (w.size() < 2) throw ScriptError(lineNo, "usage: keys NAME... or keys none");
            c.op = Op::Keys;
            if (!(w.size() == 2 && w[1] == "none")) {
                for (std::size_t k = 1; k < w.size(); ++k) {
                    if (!keyFromName(w[k]))
                        throw ScriptError(lineNo, "unknown key \"" + w[k] + "\"; keys are " + kKeyNames +
                                                      " (or keys none)");
                    c.words.push_back(w[k]);
                }
            }
        } else if (verb == "stick") {
            need(3, "stick X Y (each -1 to 1; stick 0 0 lets go)");
            if (!toNumber(w[1], c.number) || !toNumber(w[2], c.number2) || c.number < -1 || c.number > 1 ||
                c.number2 < -1 || c.number2 > 1)
                throw ScriptError(lineNo, "stick takes X and Y, each a number from -1 to 1, found \"" + w[1] +
                                              " " + w[2] + "\"");
            c.op = Op::Stick;
        } else if (verb == "enter") {
            need(3, "enter TRIGGER_PATH BODY_PATH");
            c.op = Op::Enter;
            c.text = w[1];
            c.text2 = w[2];
        } else if (verb == "ad") {
            need(2, "ad reward|skip|fail");
            oneOf(w[1], {"reward", "skip", "fail"}, "ad reward|skip|fail");
            c.op = Op::Ad;
            c.text = w[1];
        } else if (verb == "claim-daily") {
            need(1, "claim-daily");
            c.op = Op::ClaimDaily;
        } else if (verb == "prefs") {
            need(1, "prefs");
            c.op = Op::Prefs;
        } else if (verb == "active" || verb == "text") {
            need(2, (verb + " PATH").c_str());
            c.op = verb == "active" ? Op::Active : Op::Text;
            c.text = w[1];
        } else if (verb == "scene") {
            need(1, "scene");
            c.op = Op::Scene;
        } else if (verb == "timescale") {
            need(1, "timescale");
            c.op = Op::Timescale;
        } else if (verb == "screenshot") {
            need(2, "screenshot NAME");
            for (char ch : w[1])
                if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_'))
                    throw ScriptError(lineNo, "a screenshot name is letters, digits, - and _");
            c.op = Op::Screenshot;
            c.text = w[1];
        } else {
            throw ScriptError(lineNo, "unknown command \"" + verb + "\"");
        }
        commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    return commands;
}

}  // namespace engine::driver
