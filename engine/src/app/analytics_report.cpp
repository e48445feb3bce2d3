/*
 * Turns a folder tree of analytics logs into one HTML page of tables and inline SVG charts.
 * runReport() has summarise() find the logs and feed them one by one to a LogReader, which adds
 * counts to a shared AnalyticsSummary; renderPage() then only reads that summary. The reader
 * carries state from line to line: the last clock value, which splits a file into sessions, and
 * the current play, which gives a level to screen events that name none. Lines must therefore
 * arrive in file order. A line that can't be used is noted as a problem and reading goes on.
 */
#include "app/analytics_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/file_io.h"

namespace engine::report {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view kLogName = "analytics.jsonl";

// Brackets outside strings, deepest first: a line nested past the limit is
// refused before the parser sees it.
bool nestedTooDeep(std::string_view line) {
    int depth = 0;
    // Brackets inside a string are text, and an escaped quote does not end it: {"a":"[["} has a
    // depth of 1.
    bool inString = false, escaped = false;
    for (char ch : line) {
        if (inString) {
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxLineNesting) return true;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}

// "Level12Start" -> 12 with suffix "Start".
bool levelEventNumber(const std::string& name, std::string_view suffix, long& level) {
    constexpr std::string_view prefix = "Level";
    // The name must be longer than prefix and suffix together, so "LevelStart", with no number
    // between, is refused.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits at most keep the value within a 32-bit long.
    if (digits.empty() || digits.size() > 9) return false;
    long v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    // Written only on success, so a name that does not match leaves the caller's level alone.
    level = v;
    return true;
}

bool numberParam(const Json& params, const char* key, long& out) {
    auto it = params.find(key);
    if (it == params.end() || !it->is_number()) return false;
    double v = it->get<double>();
    // Checked before rounding, because lround() has no defined result for a value that does not
    // fit a long. 2.6 comes out as 3.
    if (!std::isfinite(v) || v < -1e9 || v > 1e9) return false;
    out = std::lround(v);
    return true;
}

// A missing key and a value of another type both give an empty text.
std::string textParam(const Json& params, const char* key) {
    auto it = params.find(key);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Four decimals, since a single impression may earn a fraction of a cent: 0.0023 would print as
// 0.00 with two.
std::string money(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

std::string seconds(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string ratio(long a, long b) {
    // No ratio exists without a win, so a dash is shown. It is an HTML entity and must go into the
    // page unescaped.
    if (b == 0) return "&#8212;";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(a) / static_cast<double>(b));
    return buf;
}

// --- Page pieces

struct Bar {
    // Kept as raw text; barChart() escapes it.
    std::string label;
    double value = 0;
    std::string shown;  // the value as printed beside the bar
};

// A chart's label cut to what its column holds, never inside a UTF-8
// sequence; the table beside the chart keeps the whole text.
std::string shortLabel(const std::string& label) {
    constexpr std::size_t kMax = 38;
    if (label.size() <= kMax) return label;
    // Lengths are in bytes. A label of 40 plain letters keeps its first 37 and gets an ellipsis;
    // if byte 37 is inside a longer character, the cut steps back to where that character starts.
    std::size_t cut = kMax - 1;
    while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    return label.substr(0, cut) + "\u2026";
}

// A horizontal bar chart as inline SVG; labels are escaped here.
std::string barChart(const std::vector<Bar>& bars, const std::string& caption) {
    if (bars.empty()) return "<p class=\"none\">Nothing recorded.</p>\n";
    // Starts at 0, so with no positive value top stays 0 and the widths below skip the division.
    double top = 0;
    for (const Bar& b : bars) top = std::max(top, b.value);
    constexpr int kRow = 24, kLabel = 280, kWidth = 420, kValue = 110;
    const int height = static_cast<int>(bars.size()) * kRow + 8;
    std::string svg = "<svg class=\"chart\" role=\"img\" aria-label=\"" + escapeHtml(caption) +
                      "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kLabel + kWidth + kValue) +
                      "\" height=\"" + std::to_string(height) + "\">\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        const int y = static_cast<int>(i) * kRow + 4;
        // The largest value fills the 420 units: next to a bar of 200, one of 50 is 105 wide.
        const int w = top > 0 ? static_cast<int>(std::lround(b.value / top * kWidth)) : 0;
        svg += "<text x=\"" + std::to_string(kLabel - 8) + "\" y=\"" + std::to_string(y + 16) +
               "\" text-anchor=\"end\">" + escapeHtml(shortLabel(b.label)) + "</text>";
        // A positive value too small to show still gets a sliver of 2, which tells it from a 0. A
        // negative one is drawn with no width.
        svg += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + std::to_string(y + 3) + "\" width=\"" +
               std::to_string(std::max(w, b.value > 0 ? 2 : 0)) + "\" height=\"" + std::to_string(kRow - 6) +
               "\" rx=\"3\"/>";
        svg += "<text x=\"" + std::to_string(kLabel + std::max(w, 2) + 6) + "\" y=\"" + std::to_string(y + 16) +
               "\">" + escapeHtml(b.shown) + "</text>\n";
    }
    return svg + "</svg>\n";
}

// A grouped bar chart of the level funnel: starts, wins, fails, revives.
std::string funnelChart(const std::map<long, LevelCounts>& levels) {
    if (levels.empty()) return "";
    // Starts at 1, so levels whose counts are all 0 do not divide by 0.
    long top = 1;
    for (const auto& [level, c] : levels) top = std::max({top, c.starts, c.wins, c.fails, c.revives});
    constexpr int kGroup = 64, kBar = 12, kHeight = 160, kBase = 180;
    const int width = static_cast<int>(levels.size()) * kGroup + 40;
    // In the order of the values below; the letters are the classes that kStyle colours.
    static constexpr const char* kClass[] = {"s", "w", "f", "r"};
    std::string svg = "<svg class=\"chart funnel\" role=\"img\" aria-label=\"Level funnel\" "
                      "xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(kBase + 24) + "\">\n";
    int i = 0;
    for (const auto& [level, c] : levels) {
        const long values[] = {c.starts, c.wins, c.fails, c.revives};
        const int x0 = 20 + i * kGroup;
        for (int k = 0; k < 4; ++k) {
            // Heights share one scale over all levels and kinds: with a top of 10, a count of 5 is
            // 80 high.
            const int h = static_cast<int>(std::lround(static_cast<double>(values[k]) / static_cast<double>(top) * kHeight));
            // SVG's y grows downwards, so a bar starts its height above the base line.
            svg += "<rect class=\"" + std::string(kClass[k]) + "\" x=\"" + std::to_string(x0 + k * kBar) + "\" y=\"" +
                   std::to_string(kBase - h) + "\" width=\"" + std::to_string(kBar - 2) + "\" height=\"" +
                   std::to_string(h) + "\"/>";
        }
        // Two bar widths in is the middle of the group of four.
        svg += "<text x=\"" + std::to_string(x0 + 2 * kBar) + "\" y=\"" + std::to_string(kBase + 16) +
               "\" text-anchor=\"middle\">" + std::to_string(level) + "</text>\n";
        ++i;
    }
    return svg + "</svg>\n";
}

std::string adTable(const char* id, const char* what, const std::map<std::string, AdCounts>& rows) {
    // The map is ordered by name, so it is copied to be ordered by revenue; the stable sort keeps
    // equal revenues in name order.
    std::vector<std::pair<std::string, AdCounts>> sorted(rows.begin(), rows.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second.revenue > b.second.revenue; });
    std::string html = "<table id=\"" + std::string(id) + "\"><thead><tr><th>" + what +
                       "</th><th>Impressions</th><th>Revenue (USD)</th></tr></thead><tbody>\n";
    std::vector<Bar> bars;
    for (const auto& [name, c] : sorted) {
        html += "<tr><td class=\"name\">" + escapeHtml(name) + "</td><td data-k=\"impressions\">" +
                std::to_string(c.impressions) + "</td><td data-k=\"revenue\">" + money(c.revenue) + "</td></tr>\n";
        // The raw name goes in here, as barChart() does its own escaping; doing it twice would
        // show "&amp;" as text.
        bars.push_back({name, c.revenue, "$" + money(c.revenue)});
    }
    html += "</tbody></table>\n";
    return html + barChart(bars, std::string("Revenue by ") + what);
}

// The value goes into the page as it is, so callers must pass text that needs no escaping, such as
// formatted numbers.
std::string stat(const char* id, const std::string& value, const char* label) {
    return "<div class=\"stat\"><span class=\"v\" id=\"" + std::string(id) + "\">" + value + "</span><span class=\"l\">" +
           label + "</span></div>";
}

// The class names here are the ones the page code writes out, so a class renamed in one place must
// be renamed in the other.
constexpr std::string_view kStyle = R"(
body{font:15px/1.45 system-ui,sans-serif;margin:0;background:#f6f4fb;color:#222}
header{background:#5b3fa6;color:#fff;padding:18px 28px}
header h1{margin:0;font-size:24px}
header p{margin:4px 0 0;opacity:.85}
main{padding:8px 28px 40px;max-width:1100px}
section{background:#fff;border-radius:10px;padding:14px 20px;margin:18px 0;box-shadow:0 1px 4px #0002}
h2{font-size:19px;margin:4px 0 10px;color:#3d2a78}
table{border-collapse:collapse;margin:6px 0 12px}
th,td{padding:4px 12px;border-bottom:1px solid #e4e0ee;text-align:right}
th:first-child,td:first-child{text-align:left}
td.name{font-family:ui-monospace,monospace;word-break:break-all}
.stats{display:flex;flex-wrap:wrap;gap:12px}
.stat{background:#efeaf9;border-radius:8px;padding:8px 14px;min-width:120px}
.stat .v{display:block;font-size:22px;font-weight:700;color:#3d2a78}
.stat .l{font-size:13px;color:#555}
svg.chart{display:block;margin:6px 0 12px;font-size:12px}
svg.chart rect{fill:#7b5cd6}
svg.funnel rect.s{fill:#7b5cd6} svg.funnel rect.w{fill:#2e9e5b} svg.funnel rect.f{fill:#d6455d} svg.funnel rect.r{fill:#e0a020}
.key span{display:inline-block;width:12px;height:12px;border-radius:2px;margin:0 4px 0 12px;vertical-align:-1px}
.note{color:#555;font-size:13px}
.none{color:#777;font-style:italic}
ul.problems{font-family:ui-monospace,monospace;font-size:13px;color:#a02040}
)";

}  // namespace

// Covers the quotes as well as the brackets, so the result fits both between tags and inside a
// quoted attribute. Going byte by byte does not harm UTF-8, whose longer sequences contain no
// ASCII bytes.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

// --- Reading

bool LogReader::readLine(std::string_view line, const std::string& name, long number) {
    // Counted before any check, so the total includes the lines that turn out to be problems.
    ++s_.lines;
    // Returns false so that each check can note its fault and leave in one statement.
    auto problem = [&](std::string why) {
        s_.problems.push_back({name, number, std::move(why)});
        return false;
    };
    if (nestedTooDeep(line)) return problem("nested deeper than " + std::to_string(kMaxLineNesting));
    // The last argument turns exceptions off: text that does not parse comes back as a discarded
    // value.
    Json j = Json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) return problem("not JSON");
    if (!j.is_object()) return problem("not a JSON object");
    auto kind = j.find("kind");
    if (kind == j.end()) return problem("missing \"kind\"");
    if (!kind->is_string()) return problem("\"kind\" is not a text");
    double t = 0;
    if (auto it = j.find("t"); it != j.end()) {
        if (!it->is_number() || !std::isfinite(it->get<double>())) return problem("\"t\" is not a number");
        t = it->get<double>();
    }

    // Each run's clock starts at boot: a step back in t is the next run.
    if (!inFile_ || t < lastT_) {
        // Clocks of 0, 5, 12 and 1 in one file make two sessions, of length 12 and 1.
        s_.sessions.push_back({name, number, 0, 0});
        // A play belongs to one run; without this, a screen event early in the next run would
        // count for the previous run's level.
        play_ = Play{};
        inFile_ = true;
    }
    lastT_ = t;
    SessionSpan& session = s_.sessions.back();
    // The clock does not fall within a session, so this ends up as the last line's t, and not
    // below 0.
    session.length = std::max(session.length, t);
    ++session.lines;

    const std::string& k = kind->get_ref<const std::string&>();
    ++s_.kinds[k];
    if (k != "event") return true;
    auto nameIt = j.find("name");
    // By now the line already counts for its session and its kind; only the event counts miss it.
    if (nameIt == j.end() || !nameIt->is_string()) return problem("event without a \"name\"");
    const std::string& event = nameIt->get_ref<const std::string&>();
    // Every named event is counted here, including those the branches below do not know.
    ++s_.eventNames[event];
    static const Json kNoParams = Json::object();
    auto paramsIt = j.find("params");
    // Missing params, or params of another type, read as an empty object, so the lookups below
    // need no check of their own.
    const Json& params = paramsIt != j.end() && paramsIt->is_object() ? *paramsIt : kNoParams;

    long level = 0;
    Play& play = play_;
    if (levelEventNumber(event, "Start", level)) {
        ++s_.levels[level].starts;
        // A fresh play clears the won and failed marks and the number of gameplay shows, so
        // starting the same level again can count another win or fail.
        play = Play{true, level};
    } else if (levelEventNumber(event, "End", level)) {
        // The complete panel may have counted this win already.
        if (!(play.inLevel && play.level == level && play.won)) ++s_.levels[level].wins;
        // Marks the play as won, so a complete screen after it adds nothing. An End for some other
        // level counts as that level's win but leaves the current play untouched.
        if (play.inLevel && play.level == level) play.won = true;
    } else if (event == kEventComplete) {
        // Whichever comes first, the screen or the End event, counts the win, and the other finds
        // it marked.
        if (play.inLevel && !play.won) ++s_.levels[play.level].wins;
        play.won = true;
    } else if (event == kEventFailed) {
        // A second fail in the same play, after a revive, is not counted.
        if (play.inLevel && !play.failed) ++s_.levels[play.level].fails;
        play.failed = true;
    } else if (event == kEventGameplay) {
        // The play screen shows as the level's play starts and again after each revive.
        if (play.inLevel && ++play.gameplayShows > 1) ++s_.levels[play.level].revives;
    } else if (event == kEventRace) {
        play = Play{};  // a race's panels are no level's
    } else if (event == "ad_impression") {
        std::string format = textParam(params, "ad_format"), unit = textParam(params, "ad_unit_name");
        double value = 0;
        if (auto v = params.find("value"); v != params.end() && v->is_number() && std::isfinite(v->get<double>()))
            value = v->get<double>();
        // Each impression goes into both maps, once by format and once by placement, so either one
        // alone adds up to the total. An impression without a usable value still counts, with no
        // revenue.
        AdCounts& f = s_.byFormat[format.empty() ? "(none)" : format];
        AdCounts& u = s_.byPlacement[unit.empty() ? "(none)" : unit];
        ++f.impressions;
        ++u.impressions;
        f.revenue += value;
        u.revenue += value;
    } else if (event == kEventRewarded) {
        std::string outcome = textParam(params, "outcome");
        if (outcome == "rewarded") ++s_.rewarded;
        else if (outcome == "skipped") ++s_.skipped;
        else if (outcome == "failed") ++s_.failed;
    } else if (event == kEventDaily && numberParam(params, "day", level)) {
        // level holds the day here, as numberParam() wrote it. A claim without a usable day is
        // counted only under its event name.
        ++s_.dailyDays[level];
    }
    return true;
}

void LogReader::readText(std::string_view text, const std::string& name) {
    ++s_.files;
    // Makes the first accepted line of each file open a session, whatever clock the file before
    // ended on.
    inFile_ = false;
    lastT_ = 0;
    long number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line need not end in a newline.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Empty lines are numbered too, though not read, so a reported number matches the line in
        // the file.
        ++number;
        // Files with CRLF line ends leave a carriage return here.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) readLine(line, name, number);
        at = end + 1;
    }
}

std::vector<fs::path> findLogs(const fs::path& dir) {
    std::vector<fs::path> found;
    // Breadth first with an explicit list, a level at a time: the depth is
    // ours, and a symlinked folder is never entered, so no loop can form.
    std::vector<fs::path> level{dir};
    // The given folder is depth 0, and folders at kMaxFarmDepth are still searched for a log.
    for (int depth = 0; depth <= kMaxFarmDepth && !level.empty(); ++depth) {
        std::vector<fs::path> next;
        for (const fs::path& d : level) {
            std::error_code ec;
            // The status of the entry itself is asked, not of what it points to, so a log that is
            // a symbolic link is passed over.
            if (fs::is_regular_file(fs::symlink_status(d / kLogName, ec))) found.push_back(d / kLogName);
            if (depth == kMaxFarmDepth) continue;
            // A folder that can't be listed, or fails midway, ends only its own listing; the
            // search goes on with the others.
            for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code sec;
                if (fs::is_directory(it->symlink_status(sec))) next.push_back(it->path());
            }
        }
        level = std::move(next);
    }
    // Directories list in no fixed order; sorting makes the report the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

AnalyticsSummary summarise(const fs::path& dir, std::ostream& err) {
    AnalyticsSummary summary;
    LogReader reader(summary);
    for (const fs::path& file : findLogs(dir)) {
        std::string name = file.lexically_relative(dir).generic_string();
        if (name.empty() || name.rfind("..", 0) == 0) name = file.generic_string();
        std::string text, why;
        if (files::readWhole(file, kMaxLogBytes, text, why) != files::ReadResult::Ok) {
            // An unreadable log is named on the page and on err but does not count as a file read,
            // since readText() is not reached.
            summary.unreadable.push_back(name + ": " + (why.empty() ? "cannot be read" : why));
            err << name << ": " << (why.empty() ? "cannot be read" : why) << "\n";
            continue;
        }
        // Remembers where this file's problems begin, so that only the new ones are printed after
        // it.
        const std::size_t before = summary.problems.size();
        reader.readText(text, name);
        for (std::size_t i = before; i < summary.problems.size(); ++i) err << summary.problems[i].text() << "\n";
    }
    return summary;
}

// --- The page

std::string renderPage(const AnalyticsSummary& s, const std::string& title) {
    // The policy in the head permits inline styles and data images and nothing else, so adding a
    // script or an outside resource to the page means changing it too.
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                    "'unsafe-inline'; img-src data:\">\n<title>Analytics report: " +
                    escapeHtml(title) + "</title>\n<style>" + std::string(kStyle) + "</style></head><body>\n";
    h += "<header><h1>Analytics report</h1><p>" + escapeHtml(title) + " &#183; " + std::to_string(s.files) +
         " log file" + (s.files == 1 ? "" : "s") + ", " + std::to_string(s.lines) + " lines</p></header>\n<main>\n";

    // Overview
    double totalRevenue = 0;
    // Summed over the formats only; adding the placements would count each impression twice.
    long impressions = 0;
    for (const auto& [f, c] : s.byFormat) {
        totalRevenue += c.revenue;
        impressions += c.impressions;
    }
    double totalLength = 0;
    for (const SessionSpan& span : s.sessions) totalLength += span.length;
    h += "<section id=\"overview\"><h2>Overview</h2><div class=\"stats\">" +
         stat("total-sessions", std::to_string(s.sessions.size()), "sessions") +
         stat("total-impressions", std::to_string(impressions), "ad impressions") +
         stat("total-revenue", money(totalRevenue), "revenue (USD)") +
         stat("total-problems", std::to_string(s.problems.size()), "skipped lines") + "</div></section>\n";

    // Level funnel
    h += "<section id=\"levels\"><h2>Level funnel</h2>\n";
    if (s.levels.empty()) {
        h += "<p class=\"none\">No level events recorded.</p>\n";
    } else {
        h += "<table id=\"funnel\"><thead><tr><th>Level</th><th>Starts</th><th>Wins</th><th>Fails</th>"
             "<th>Revives</th><th>Fails per win</th></tr></thead><tbody>\n";
        for (const auto& [level, c] : s.levels)
            h += "<tr data-level=\"" + std::to_string(level) + "\"><td>" + std::to_string(level) +
                 "</td><td data-k=\"starts\">" + std::to_string(c.starts) + "</td><td data-k=\"wins\">" +
                 std::to_string(c.wins) + "</td><td data-k=\"fails\">" + std::to_string(c.fails) +
                 "</td><td data-k=\"revives\">" + std::to_string(c.revives) + "</td><td data-k=\"fails-per-win\">" +
                 ratio(c.fails, c.wins) + "</td></tr>\n";
        // The key repeats the bar colours of kStyle by hand, so a change of colour has to be made
        // in both.
        h += "</tbody></table>\n<p class=\"key\"><span style=\"background:#7b5cd6\"></span>starts"
             "<span style=\"background:#2e9e5b\"></span>wins<span style=\"background:#d6455d\"></span>fails"
             "<span style=\"background:#e0a020\"></span>revives</p>\n" +
             funnelChart(s.levels);
    }
    // This text states the counting rules of LogReader::readLine() to the reader of the page and
    // has to change with them.
    h += "<p class=\"note\">Starts: LevelNStart. Wins: LevelNEnd, or a GameComplete_Screen; fails: a "
         "GameFailed_Screen; revives: each Gameplay_Screen after the first of a level's play. The screen events "
         "name no level: each is counted for the level of the session's latest LevelNStart, once per play, and "
         "none after a Mode_Screen (a race).</p></section>\n";

    // Ads
    h += "<section id=\"ads\"><h2>Ad impressions and revenue</h2>\n<h3>By format</h3>\n" +
         adTable("ads-by-format", "Format", s.byFormat) + "<h3>By placement (ad unit)</h3>\n" +
         adTable("ads-by-placement", "Ad unit", s.byPlacement) +
         "<p class=\"note\">From ad_impression events: ad_format, ad_unit_name and value.</p></section>\n";

    // Rewarded outcomes
    h += "<section id=\"rewarded\"><h2>Rewarded ads</h2><div class=\"stats\">" +
         stat("rewarded-rewarded", std::to_string(s.rewarded), "rewarded") +
         stat("rewarded-skipped", std::to_string(s.skipped), "skipped") +
         stat("rewarded-failed", std::to_string(s.failed), "failed") + "</div>\n" +
         barChart(s.rewarded + s.skipped + s.failed == 0
                      ? std::vector<Bar>{}
                      : std::vector<Bar>{{"rewarded", static_cast<double>(s.rewarded), std::to_string(s.rewarded)},
                                         {"skipped", static_cast<double>(s.skipped), std::to_string(s.skipped)},
                                         {"failed", static_cast<double>(s.failed), std::to_string(s.failed)}},
                  "Rewarded outcomes") +
         "<p class=\"note\">From Rewarded_Outcome events (outcome: rewarded, skipped or failed).</p></section>\n";

    // Sessions
    std::vector<double> lengths;
    for (const SessionSpan& span : s.sessions) lengths.push_back(span.length);
    std::sort(lengths.begin(), lengths.end());
    auto quantile = [&](double q) {
        // The position is cut down to a whole index, so an even count gives the lower of the two
        // middle values: of 10, 20, 30 and 40 the median is 20.
        return lengths.empty() ? 0.0 : lengths[static_cast<std::size_t>(q * static_cast<double>(lengths.size() - 1))];
    };
    h += "<section id=\"sessions\"><h2>Sessions</h2><div class=\"stats\">" +
         stat("sessions-count", std::to_string(s.sessions.size()), "sessions") +
         stat("sessions-mean", seconds(lengths.empty() ? 0 : totalLength / static_cast<double>(lengths.size())),
              "mean length (s)") +
         stat("sessions-median", seconds(quantile(0.5)), "median length (s)") +
         stat("sessions-longest", seconds(lengths.empty() ? 0 : lengths.back()), "longest (s)") + "</div>\n";
    if (!lengths.empty()) {
        // Lengths in minute-wide buckets, the last one open.
        constexpr int kBuckets = 10;
        // One count per started minute: 59 seconds falls in bucket 0, 60 in bucket 1, and
        // everything from 9 minutes up in bucket 9.
        std::vector<long> counts(kBuckets, 0);
        // Clamped while still a double: a clock far past any int is a log's to write.
        for (double l : lengths)
            ++counts[static_cast<std::size_t>(std::clamp(l / 60.0, 0.0, static_cast<double>(kBuckets - 1)))];
        std::vector<Bar> bars;
        for (int b = 0; b < kBuckets; ++b) {
            // Empty buckets get no bar, so neighbouring bars may be more than a minute apart.
            if (counts[static_cast<std::size_t>(b)] == 0) continue;
            bars.push_back({"", static_cast<double>(counts[static_cast<std::size_t>(b)]),
                            std::to_string(counts[static_cast<std::size_t>(b)])});
            bars.back().label = b == kBuckets - 1 ? std::to_string(b) + "+ min"
                                                  : std::to_string(b) + "-" + std::to_string(b + 1) + " min";
        }
        h += barChart(bars, "Session lengths");
    }
    h += "<p class=\"note\">A session is one run of the game. The log's clock t counts seconds since the game "
         "booted, so a session starts at a log file's first line and at every line whose t is below the line "
         "before it; its length is the t of its last line.</p></section>\n";

    // Daily rewards
    h += "<section id=\"daily\"><h2>Daily reward days claimed</h2>\n";
    if (s.dailyDays.empty()) {
        h += "<p class=\"none\">No daily reward claims recorded.</p>\n";
    } else {
        h += "<table id=\"daily-days\"><thead><tr><th>Day</th><th>Claims</th></tr></thead><tbody>\n";
        std::vector<Bar> bars;
        for (const auto& [day, n] : s.dailyDays) {
            h += "<tr data-day=\"" + std::to_string(day) + "\"><td>" + std::to_string(day) + "</td><td data-k=\"claims\">" +
                 std::to_string(n) + "</td></tr>\n";
            bars.push_back({"day " + std::to_string(day), static_cast<double>(n), std::to_string(n)});
        }
        h += "</tbody></table>\n" + barChart(bars, "Daily reward claims");
    }
    h += "<p class=\"note\">From Daily_Reward_Claimed events (day: the day of the cycle).</p></section>\n";

    // Everything by name
    h += "<section id=\"names\"><h2>Every event and line kind</h2>\n<table id=\"event-names\"><thead><tr><th>Event"
         "</th><th>Count</th></tr></thead><tbody>\n";
    // Names come from the logs as they were written, so they are escaped here.
    for (const auto& [name, n] : s.eventNames)
        h += "<tr><td class=\"name\">" + escapeHtml(name) + "</td><td>" + std::to_string(n) + "</td></tr>\n";
    h += "</tbody></table>\n<table id=\"kinds\"><thead><tr><th>Line kind</th><th>Count</th></tr></thead><tbody>\n";
    for (const auto& [name, n] : s.kinds)
        h += "<tr><td class=\"name\">" + escapeHtml(name) + "</td><td>" + std::to_string(n) + "</td></tr>\n";
    h += "</tbody></table></section>\n";

    // Problems
    h += "<section id=\"problems\"><h2>Skipped lines</h2>\n";
    // Both lists must be empty: a log that could not be opened adds no line problem.
    if (s.problems.empty() && s.unreadable.empty()) {
        h += "<p class=\"none\">Every line was read.</p>\n";
    } else {
        h += "<ul class=\"problems\">\n";
        for (const std::string& u : s.unreadable) h += "<li>" + escapeHtml(u) + "</li>\n";
        for (const LineProblem& p : s.problems) h += "<li>" + escapeHtml(p.text()) + "</li>\n";
        h += "</ul>\n";
    }
    h += "</section>\n</main></body></html>\n";
    return h;
}

// Returns 0 when the page was written, 2 when dir is not a folder and 1 when writing failed.
// Problems in the logs do not change the result.
int runReport(const fs::path& dir, const fs::path& out, std::ostream& err) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << "--report: " << dir.string() << " is not a folder\n";
        return 2;
    }
    AnalyticsSummary summary = summarise(dir, err);
    // Finding no log is only mentioned; an empty page is still written.
    if (summary.files == 0) err << "--report: no " << kLogName << " in " << dir.string() << " or below it\n";
    const fs::path target = out.empty() ? dir / "report.html" : out;
    // A path that ends in a separator has no last part, so the whole path becomes the title.
    std::string page = renderPage(summary, dir.filename().empty() ? dir.string() : dir.filename().string());
    files::OutFile file;
    std::string why;
    // The steps run in order and stop at the first that fails. Closing is checked as well, because
    // buffered text may fail to reach the disk only then.
    if (!file.open(target, files::OutFile::Mode::Truncate, why) || !file.write(page, why) || !file.close(why)) {
        err << "--report: cannot write " << target.string() << ": " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace engine::report
