// The analytics report: what it counts from small logs, the lines it skips
// (named by file and line), the text it escapes, and a farm folder's logs read
// together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/analytics_report.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::report;

// The reader holds a reference to the summary and fills it in place, so the summary is complete
// once readText returns. The name is what problems and sessions cite as their file.
AnalyticsSummary read(const std::string& text, const std::string& name = "analytics.jsonl") {
    AnalyticsSummary s;
    LogReader reader(s);
    reader.readText(text, name);
    return s;
}

// Builds one complete log line, newline included, so calls can be joined with +. Format and unit
// go in raw and must already be valid inside a JSON string. The value passes through
// std::to_string, which keeps six decimals: 0.0005 survives as 0.000500, but anything below a
// millionth would be lost.
std::string impression(double t, const char* format, const char* unit, double value) {
    return "{\"t\":" + std::to_string(t) + ",\"wall\":\"2026-01-01T00:00:00.000Z\",\"kind\":\"event\",\"name\":"
           "\"ad_impression\",\"params\":{\"ad_platform\":\"AppLovin\",\"ad_source\":\"TestNetwork\","
           "\"ad_unit_name\":\"" + unit + "\",\"ad_format\":\"" + format + "\",\"value\":" + std::to_string(value) +
           ",\"currency\":\"USD\"}}\n";
}

TEST(AnalyticsReport, CountsTheFunnelAdsRewardedOutcomesAndDailyDays) {
    // The order and the clock values matter here: panel events carry no level number, so they are
    // charged to the level whose start came before them. The clock rises throughout until the last
    // line, where the drop from 64 to 1 begins another run.
    std::string log =
        "{\"t\":2.5,\"kind\":\"dependency_check\",\"status\":\"available\"}\n"
        "{\"t\":10,\"kind\":\"event\",\"name\":\"Level1Start\"}\n"
        "{\"t\":11,\"kind\":\"event\",\"name\":\"Gameplay_Screen\"}\n"
        // A revive: the play screen again, within the same play.
        "{\"t\":21,\"kind\":\"event\",\"name\":\"Gameplay_Screen\"}\n"
        "{\"t\":30,\"kind\":\"event\",\"name\":\"GameFailed_Screen\"}\n"
        // One panel shown twice is still one fail.
        "{\"t\":30.5,\"kind\":\"event\",\"name\":\"GameFailed_Screen\"}\n"
        "{\"t\":31,\"kind\":\"event\",\"name\":\"Level1Start\"}\n"
        "{\"t\":32,\"kind\":\"event\",\"name\":\"Gameplay_Screen\"}\n"
        // The complete panel and the level end of one win count once.
        "{\"t\":40,\"kind\":\"event\",\"name\":\"GameComplete_Screen\"}\n"
        "{\"t\":40.5,\"kind\":\"event\",\"name\":\"Level1End\"}\n"
        "{\"t\":41,\"kind\":\"event\",\"name\":\"Level2End\"}\n"
        "{\"t\":42,\"kind\":\"event\",\"name\":\"Level12Start\"}\n"
        // Not level events: a level name with letters in it, and the panels of a race.
        "{\"t\":43,\"kind\":\"event\",\"name\":\"LevelXStart\"}\n"
        "{\"t\":43.5,\"kind\":\"event\",\"name\":\"Mode_Screen\"}\n"
        "{\"t\":44,\"kind\":\"event\",\"name\":\"GameFailed_Screen\"}\n"
        "{\"t\":44.5,\"kind\":\"event\",\"name\":\"GameComplete_Screen\"}\n"
        "{\"t\":44.7,\"kind\":\"event\",\"name\":\"Gameplay_Screen\"}\n"
        "{\"t\":50,\"kind\":\"event\",\"name\":\"Rewarded_Outcome\",\"params\":{\"outcome\":\"rewarded\"}}\n"
        "{\"t\":51,\"kind\":\"event\",\"name\":\"Rewarded_Outcome\",\"params\":{\"outcome\":\"skipped\"}}\n"
        "{\"t\":52,\"kind\":\"event\",\"name\":\"Rewarded_Outcome\",\"params\":{\"outcome\":\"rewarded\"}}\n"
        "{\"t\":53,\"kind\":\"event\",\"name\":\"Rewarded_Outcome\",\"params\":{\"outcome\":\"failed\"}}\n"
        "{\"t\":54,\"kind\":\"event\",\"name\":\"Daily_Reward_Claimed\",\"params\":{\"day\":1}}\n"
        "{\"t\":55,\"kind\":\"event\",\"name\":\"Daily_Reward_Claimed\",\"params\":{\"day\":1}}\n"
        "{\"t\":56,\"kind\":\"event\",\"name\":\"Daily_Reward_Claimed\",\"params\":{\"day\":4}}\n" +
        impression(60, "REWARDED", "RW_UNIT", 0.02) + impression(61, "INTER", "IN_UNIT", 0.01) +
        impression(62, "REWARDED", "RW_UNIT", 0.02) + impression(63, "BANNER", "MENU_BANNER", 0.0005) +
        impression(64, "BANNER", "PLAY_BANNER", 0.0005) +
        // The next run: its panels belong to no level until one starts.
        "{\"t\":1,\"kind\":\"event\",\"name\":\"GameFailed_Screen\"}\n";
    AnalyticsSummary s = read(log);

    EXPECT_TRUE(s.problems.empty());
    // Levels 1, 2 and 12. LevelXStart makes no entry, since only digits count as a level number.
    ASSERT_EQ(s.levels.size(), 3u);
    const LevelCounts& one = s.levels.at(1);
    EXPECT_EQ(one.starts, 2);
    // The panel at 40 and Level1End at 40.5 report the same win.
    EXPECT_EQ(one.wins, 1);
    EXPECT_EQ(one.fails, 1);
    // Only the play screen at 21 counts, as the second one after the start at 10. The one at 32 is
    // the first after the start at 31, so it opens a new play.
    EXPECT_EQ(one.revives, 1);
    // An end event names its own level, so level 2 gets a win without ever having been started.
    EXPECT_EQ(s.levels.at(2).wins, 1);
    EXPECT_EQ(s.levels.at(12).starts, 1);
    // Level 12 was the last one started, yet Mode_Screen at 43.5 ends its claim on the panels that
    // follow. Without that rule the three events from 44 to 44.7 would land here. The lone fail of
    // the next run must not reach it either.
    EXPECT_EQ(s.levels.at(12).wins + s.levels.at(12).fails + s.levels.at(12).revives, 0);

    EXPECT_EQ(s.byFormat.at("REWARDED").impressions, 2);
    EXPECT_NEAR(s.byFormat.at("REWARDED").revenue, 0.04, 1e-9);
    // Both banner units add up under one format, while the placement table below keeps them apart
    // by unit name.
    EXPECT_EQ(s.byFormat.at("BANNER").impressions, 2);
    EXPECT_EQ(s.byPlacement.at("MENU_BANNER").impressions, 1);
    EXPECT_EQ(s.byPlacement.at("PLAY_BANNER").impressions, 1);
    EXPECT_NEAR(s.byPlacement.at("IN_UNIT").revenue, 0.01, 1e-9);

    EXPECT_EQ(s.rewarded, 2);
    EXPECT_EQ(s.skipped, 1);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.dailyDays.at(1), 2);
    EXPECT_EQ(s.dailyDays.at(4), 1);
    // Impressions are also counted as ordinary events: two rewarded, one interstitial and two
    // banners.
    EXPECT_EQ(s.eventNames.at("ad_impression"), 5);
    EXPECT_EQ(s.kinds.at("dependency_check"), 1);

    // The page shows fails per win per level, and "—" where nothing was won.
    std::string page = renderPage(s, "fixture");
    // The search is for one unbroken string, so it also pins the column order and the data-k
    // names. One fail over one win gives 1.00.
    EXPECT_NE(page.find("<tr data-level=\"1\"><td>1</td><td data-k=\"starts\">2</td><td data-k=\"wins\">1</td>"
                        "<td data-k=\"fails\">1</td><td data-k=\"revives\">1</td><td data-k=\"fails-per-win\">1.00"),
              std::string::npos);
    EXPECT_NE(page.find("data-level=\"12\""), std::string::npos);
    EXPECT_NE(page.find("<span class=\"v\" id=\"rewarded-rewarded\">2</span>"), std::string::npos);
}

TEST(AnalyticsReport, ASessionIsARunAndStartsWhereTheClockGoesBack) {
    // Three runs appended to one file: the clock restarts at each boot.
    std::string log = "{\"t\":2.5,\"kind\":\"collection\",\"enabled\":true}\n"
                      "{\"t\":180,\"kind\":\"reset\"}\n"
                      "{\"t\":3,\"kind\":\"reset\"}\n"
                      "{\"t\":3,\"kind\":\"reset\"}\n"
                      "{\"t\":65.5,\"kind\":\"reset\"}\n"
                      "{\"t\":2.5,\"kind\":\"reset\"}\n";
    // Only a clock that goes down splits the log: 180 to 3 and 65.5 to 2.5 do, while the repeated
    // 3 stays in the same session.
    AnalyticsSummary s = read(log);
    ASSERT_EQ(s.sessions.size(), 3u);
    // Length is the clock reached, counted from boot, not the span between first and last line:
    // 180 rather than 177.5.
    EXPECT_DOUBLE_EQ(s.sessions[0].length, 180);
    EXPECT_DOUBLE_EQ(s.sessions[1].length, 65.5);
    EXPECT_EQ(s.sessions[1].firstLine, 3);
    EXPECT_EQ(s.sessions[1].lines, 3);
    EXPECT_DOUBLE_EQ(s.sessions[2].length, 2.5);

    // A second file starts a session of its own even with a later clock.
    LogReader reader(s);
    // 200 is later than the 2.5 that ended the previous session, so the clock alone would not
    // split here; the new reader and file do. It appends to the same summary, hence index 3.
    reader.readText("{\"t\":200,\"kind\":\"reset\"}\n", "other/analytics.jsonl");
    ASSERT_EQ(s.sessions.size(), 4u);
    EXPECT_EQ(s.sessions[3].file, "other/analytics.jsonl");

    // A clock far past any whole number still lands in the last bucket.
    reader.readText("{\"t\":1e69,\"kind\":\"reset\"}\n", "far/analytics.jsonl");
    // Converting 1e69 to an integer type is undefined behaviour in C++, so this render takes such
    // a length through the page's session buckets.
    EXPECT_NE(renderPage(s, "far").find("9+ min"), std::string::npos);
}

TEST(AnalyticsReport, SkipsMalformedLinesAndNamesThemByNumber) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"not json at all", "not JSON"},
        {"{\"t\":1,\"kind\":\"event\"", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"{\"t\":1}", "missing \"kind\""},
        {"{\"t\":1,\"kind\":7}", "\"kind\" is not a text"},
        {"{\"t\":\"soon\",\"kind\":\"reset\"}", "\"t\" is not a number"},
        {"{\"t\":1,\"kind\":\"event\",\"params\":{}}", "event without a \"name\""},
        {"{\"kind\":\"x\",\"a\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}", "nested deeper than 16"},
    };
    std::string log = "{\"t\":1,\"kind\":\"reset\"}\n";
    // Each case takes up two lines, its own and an empty one. The carriage return must not change
    // the reason given.
    for (const Case& c : cases) log += std::string(c.line) + "\r\n\n";  // blank lines are no lines
    log += impression(5, "INTER", "IN_UNIT", 0.01);
    AnalyticsSummary s = read(log, "bot-00001/analytics.jsonl");

    // One problem per case, none for the blank lines. It has to be an ASSERT, because the loop
    // indexes problems by case.
    ASSERT_EQ(s.problems.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(s.problems[i].text(),
                  "bot-00001/analytics.jsonl:" + std::to_string(2 + 2 * i) + ": " + cases[i].why);
    }
    // The good lines around them still count.
    EXPECT_EQ(s.byFormat.at("INTER").impressions, 1);
    // The case with "soon" as its clock also has kind "reset", so a count of 1 shows that a
    // rejected line leaves nothing behind in the totals.
    EXPECT_EQ(s.kinds.at("reset"), 1);
}

TEST(AnalyticsReport, ThePageEscapesEveryTextFromTheLog) {
    // Markup is put in each place where outside text enters: kind, event name, ad format, ad unit,
    // a malformed line, and below that the file name and the page title.
    std::string log =
        "{\"t\":1,\"kind\":\"<b>kind</b>\"}\n"
        "{\"t\":2,\"kind\":\"event\",\"name\":\"<script>alert('x')</script>\"}\n" +
        impression(3, "\\\"><img src=x onerror=alert(1)>", "unit&<iframe>", 0.5) + "<svg onload=alert(1)>\n";
    AnalyticsSummary s = read(log, "a<b>/analytics.jsonl");
    std::string page = renderPage(s, "<title>farm");
    // These are searched for in the whole page, so its own template cannot use such tags either
    // without failing here.
    for (const char* raw : {"<script", "<img", "<iframe", "<b>", "<svg onload", "<title>farm"})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("unit&amp;&lt;iframe&gt;"), std::string::npos);
    // The format was written with a JSON-escaped quote. The parser turns it back into a plain
    // quote, which the page must then escape for HTML.
    EXPECT_NE(page.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(page.find("a&lt;b&gt;/analytics.jsonl:4: not JSON"), std::string::npos);
    // Self-contained: nothing is fetched from elsewhere.
    for (const char* outside : {"src=\"", "href=", "@import", "url("}) EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

class AnalyticsFarm : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the name, so anything left there is removed first.
        dir = fs::temp_directory_path() / ("peekaboo-report-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // remove_all deletes a symlink itself and does not follow it, so the loop made in one of the
    // tests is no trouble here.
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next call. Binary mode keeps the line ends as given.
        std::ofstream(file, std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(AnalyticsFarm, ReadsEveryDataFolderBelowOnceAndWritesThePage) {
    write(dir / "bot-00000" / "analytics.jsonl", impression(3, "INTER", "IN_UNIT", 0.01));
    write(dir / "bot-00001" / "analytics.jsonl", impression(4, "MREC", "MR_UNIT", 0.001) + "oops\n");
    write(dir / "night" / "bot-00000" / "analytics.jsonl", impression(5, "INTER", "IN_UNIT", 0.01));
    // Past the depth limit, and behind a symlink that loops back: neither is read.
    write(dir / "a" / "b" / "c" / "d" / "analytics.jsonl", impression(6, "INTER", "IN_UNIT", 0.01));
    // Following this link would find the same logs again under loop/ and inflate the counts below.
    fs::create_directory_symlink(dir, dir / "loop");

    std::ostringstream err;
    // With an empty second argument the page goes to report.html inside the scanned folder. A
    // malformed line is reported but does not make the run fail.
    ASSERT_EQ(runReport(dir, {}, err), 0);
    EXPECT_EQ(err.str(), "bot-00001/analytics.jsonl:2: not JSON\n");
    AnalyticsSummary s;
    {
        std::ostringstream ignored;
        s = summarise(dir, ignored);
    }
    // The two bot folders and the one under night, which counts separately although it shares the
    // name bot-00000.
    EXPECT_EQ(s.files, 3);
    EXPECT_EQ(s.sessions.size(), 3u);
    // bot-00000 and night/bot-00000 give one each. Reading the folder four levels down would make
    // it three.
    EXPECT_EQ(s.byFormat.at("INTER").impressions, 2);

    std::ifstream in(dir / "report.html");
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_NE(page.str().find("<span class=\"v\" id=\"total-sessions\">3</span>"), std::string::npos);
    EXPECT_NE(page.str().find("bot-00001/analytics.jsonl:2: not JSON"), std::string::npos);
}

TEST_F(AnalyticsFarm, RefusesWhatIsNoFolderAndAPageOverASymlink) {
    std::ostringstream err;
    // Exit code 2 stands for an input that is no folder; the page that cannot be written further
    // down gives 1.
    EXPECT_EQ(runReport(dir / "missing", {}, err), 2);
    EXPECT_NE(err.str().find("is not a folder"), std::string::npos);

    // The page is written without following a symlink planted in its place.
    write(dir / "analytics.jsonl", impression(3, "INTER", "IN_UNIT", 0.01));
    write(dir / "precious.txt", "keep");
    fs::create_symlink(dir / "precious.txt", dir / "report.html");
    std::ostringstream err2;
    // The log itself is readable, so the link in the page's place is what makes this run fail.
    EXPECT_EQ(runReport(dir, {}, err2), 1);
    std::ifstream in(dir / "precious.txt");
    std::string kept;
    in >> kept;
    // Had the link been followed, the page would have replaced this text.
    EXPECT_EQ(kept, "keep");
}

}  // namespace
