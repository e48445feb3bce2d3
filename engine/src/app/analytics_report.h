// The analytics report: reads the analytics logs of one data folder, or of a
// farm of them, counts what the game recorded and writes one self-contained
// HTML page (inline CSS and SVG, no script, nothing fetched).
//
// What is counted, by event name (the "event" lines' "name"), as the game sends them:
//   level starts   LevelNStart (N: the level's number, from 1)
//   level wins     LevelNEnd, or GameComplete_Screen
//   level fails    GameFailed_Screen
//   revives        Gameplay_Screen after the first one of a level's play
//   ad impressions ad_impression {ad_format, ad_unit_name, value}
//   rewarded ads   Rewarded_Outcome {outcome: rewarded | skipped | failed}
//   daily rewards  Daily_Reward_Claimed {day}
// The screen events name no level: each counts for the level of the session's
// latest LevelNStart, a win and a fail at most once per play, and none after a
// Mode_Screen (a race started, whose panels are no level's).
// Every other event name and line kind is counted by name, so nothing the
// log holds goes unseen.
//
// A session is one run of the game: the analytics clock "t" counts seconds
// since the game booted, so a session starts at a file's first line and at
// every line whose t is below the line before it. Its length is the t of its
// last line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace engine::report {

inline constexpr std::string_view kEventComplete = "GameComplete_Screen";
inline constexpr std::string_view kEventFailed = "GameFailed_Screen";
inline constexpr std::string_view kEventGameplay = "Gameplay_Screen";
inline constexpr std::string_view kEventRace = "Mode_Screen";
inline constexpr std::string_view kEventRewarded = "Rewarded_Outcome";
inline constexpr std::string_view kEventDaily = "Daily_Reward_Claimed";

// Past this a log file is refused whole (a bot's run writes kilobytes).
inline constexpr std::size_t kMaxLogBytes = std::size_t{256} << 20;
// Deeper nesting in one line is refused before it is parsed.
inline constexpr int kMaxLineNesting = 16;
// How far below a farm folder data folders are looked for.
inline constexpr int kMaxFarmDepth = 3;

struct LineProblem {
    std::string file;  // as the page names it, relative to the report's folder
    long line = 0;
    std::string why;
    std::string text() const { return file + ":" + std::to_string(line) + ": " + why; }
};

struct LevelCounts {
    long starts = 0, wins = 0, fails = 0, revives = 0;
};

struct AdCounts {
    long impressions = 0;
    double revenue = 0;
};

struct SessionSpan {
    std::string file;
    long firstLine = 0;
    double length = 0;  // seconds since boot at its last line
    long lines = 0;
};

struct AnalyticsSummary {
    long files = 0, lines = 0;
    std::map<long, LevelCounts> levels;  // by level number as the log names it
    std::map<std::string, AdCounts> byFormat, byPlacement;
    long rewarded = 0, skipped = 0, failed = 0;
    std::map<long, long> dailyDays;  // claims by day of the cycle
    std::vector<SessionSpan> sessions;
    std::map<std::string, long> eventNames, kinds;
    std::vector<LineProblem> problems;
    std::vector<std::string> unreadable;  // files that could not be read, with the reason
};

// Counts lines into a summary, one file after another.
class LogReader {
public:
    explicit LogReader(AnalyticsSummary& summary) : s_(summary) {}

    // One file's whole text; `name` is how problems and sessions name it.
    void readText(std::string_view text, const std::string& name);
    // One line (without its newline). Returns false and records a problem
    // when the line is skipped.
    bool readLine(std::string_view line, const std::string& name, long number);

private:
    // The level being played in the current session, as the events tell it.
    struct Play {
        bool inLevel = false;
        long level = 0;
        bool won = false, failed = false;
        long gameplayShows = 0;
    };
    AnalyticsSummary& s_;
    Play play_;
    bool inFile_ = false;
    double lastT_ = 0;
};

// The analytics logs to read for `dir`: its own analytics.jsonl and those of
// the data folders below it, at most kMaxFarmDepth levels down, sorted; no
// symlinked folder is followed.
std::vector<std::filesystem::path> findLogs(const std::filesystem::path& dir);

AnalyticsSummary summarise(const std::filesystem::path& dir, std::ostream& err);

std::string renderPage(const AnalyticsSummary& summary, const std::string& title);

// `peekaboo --report DIR [OUT]`: returns the exit status, 0 when the page was
// written (malformed lines are named on `err` and the page, not fatal).
int runReport(const std::filesystem::path& dir, const std::filesystem::path& out, std::ostream& err);

std::string escapeHtml(std::string_view text);

}  // namespace engine::report
