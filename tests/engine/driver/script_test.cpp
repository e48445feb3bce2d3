// Script parsing: every command of the driver is known; a bad line names its number.
#include <gtest/gtest.h>

#include "driver/script.h"

using engine::driver::Op;
using engine::driver::parseScript;
using engine::driver::ScriptError;

// The script is 28 lines of text for 26 commands: the line that is blank and the one holding only
// a comment yield nothing.
TEST(Script, ParsesEveryCommand) {
    auto s = parseScript(
        "network offline\nmemory 2048\nads interstitial fail 3\nads rewarded fail-display\nads autoclose reward\n"
        "analytics unavailable\npref int TotalCoins 500\npref float gunsFiller 0.5\nboot\nwait 1.5\nframes 3\n"
        "call Tamsel_GameplayManager.SelectLevel 3\ncall Thing.Say hello there  # comment\npress A/B\nhold A/B\n"
        "release A/B\nkey up\nenter A/Finish A/Father\nad reward\nclaim-daily\nprefs\nactive A/B\ntext A/B\n"
        "scene\ntimescale\nscreenshot menu\n\n# only a comment\n");
    // This is an ASSERT because the checks below index up to 25, and a shorter result would be
    // read past its end.
    ASSERT_EQ(s.size(), 26u);
    EXPECT_EQ(s[2].op, Op::Ads);
    EXPECT_EQ(s[2].number, 3);
    EXPECT_EQ(s[4].op, Op::AdsAutoclose);
    EXPECT_EQ(s[7].number, 0.5);
    // A call's argument stays text even when it looks like a number.
    EXPECT_EQ(s[11].text2, "3");
    // The trailing comment goes together with the spaces before it, while the space inside the
    // argument is kept.
    EXPECT_EQ(s[12].text2, "hello there");
    EXPECT_EQ(s[17].text2, "A/Father");
    EXPECT_EQ(s[25].line, 26);
}

TEST(Script, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
    };
    // The cases cover missing, surplus and malformed arguments, then values just outside or far
    // beyond the limits. NaN needs its own case because every ordered comparison with it is false,
    // so a plain "too small or too large" test would let it through.
    for (auto c : {Case{"boot\nfly away\n", 2}, Case{"wait\n", 1}, Case{"boot\nwait -1\n", 2},
                   Case{"ads banner maybe\n", 1}, Case{"ads interstitial fail\n", 1}, Case{"pref int K 1.5\n", 1},
                   Case{"\n\ncall NoDot\n", 3}, Case{"key down\n", 1}, Case{"frames 2x\n", 1},
                   Case{"screenshot ../x\n", 1}, Case{"network online extra\n", 1},
                   Case{"widgets a/b\n", 1}, Case{"widgets menu extra\n", 1},
                   // Stretches no run should take, and sizes no int holds.
                   Case{"wait 1e300\n", 1}, Case{"wait 1e17\n", 1}, Case{"wait 86401\n", 1}, Case{"wait nan\n", 1},
                   Case{"frames 5184001\n", 1}, Case{"frames 99999999999999999999\n", 1},
                   Case{"memory 99999999999\n", 1}, Case{"memory 0\n", 1},
                   Case{"ads banner fail 99999999999\n", 1}}) {
        try {
            parseScript(c.text);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
        }
    }
    // The longest waits still allowed.
    auto s = parseScript("wait 86400\nframes 5184000\nmemory 1048576\n");
    // The limits themselves are accepted, one more is refused above. The two agree: 86400 seconds
    // at 60 frames a second are 5184000 frames.
    EXPECT_EQ(s[0].number, 86400);
    EXPECT_EQ(s[1].number, 5184000);
    EXPECT_EQ(s[2].number, 1048576);
}

TEST(Script, ErrorsQuoteTheCommandsUsage) {
    // A std::string, so that the cases below can join it to a literal with +.
    const std::string ads =
        "ads interstitial|rewarded|appopen|banner|mrec fill|nofill|fail N|fail-display, or ads autoclose "
        "reward|skip|off";
    struct Case {
        const char* text;
        std::string message;
    };
    // A missing word gets the usage alone; a wrong word is usually quoted first. The whole message
    // is compared, so any change of wording in the parser has to be made here too.
    for (const Case& c : {
             // A command of two forms quotes both, whichever form the line took.
             Case{"ads banner\n", "line 1: usage: " + ads},
             Case{"ads autoclose\n", "line 1: usage: " + ads},
             Case{"ads autoclose maybe\n", "line 1: unknown choice \"maybe\"; usage: " + ads},
             Case{"boot\nhold\n", "line 2: usage: hold PATH"},
             Case{"boot now\n", "line 1: usage: boot"},
             Case{"key down\n", "line 1: unknown choice \"down\"; usage: key up (hold other keys with keys NAME...)"},
             Case{"keys w jump\n",
                  "line 1: unknown key \"jump\"; keys are up, down, left, right, w, a, s, d, space, enter, escape "
                  "(or keys none)"},
             Case{"wait 86401\n", "line 1: wait takes seconds, 0 to 86400"},
             Case{"frobnicate\n", "line 1: unknown command \"frobnicate\""},
             Case{"play-randomly\n", "line 1: usage: play-randomly SECONDS [avoid NAME...]"},
             Case{"play-randomly 10 avoid\n", "line 1: usage: play-randomly SECONDS [avoid NAME...]"},
             Case{"play-randomly 10 skip Quit\n",
                  "line 1: play-randomly SECONDS is followed by avoid NAME..."},
             Case{"play-randomly 86401\n", "line 1: play-randomly takes seconds, 0 to 86400"},
             Case{"motion\n", "line 1: usage: motion reduce|no-preference"},
             Case{"motion sideways\n", "line 1: motion takes reduce or no-preference"},
         }) {
        try {
            parseScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            // The expected side is a std::string, so this compares text and not pointers.
            EXPECT_EQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(Script, ReadsTheLinesARecordingWrites) {
    auto s = parseScript("seed 18446744073709551615\ndate 2024-02-29\nboot\ntouch\ncancel A/B\nslider A/Volume 0.25\n");
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].op, Op::Seed);
    // The largest unsigned 64-bit value is checked as text: a double would round it up to 2^64.
    EXPECT_EQ(s[0].text, "18446744073709551615");
    EXPECT_EQ(s[1].op, Op::Date);
    // From 1970 to 2023 there are 54 * 365 + 13 leap days = 19723 days; January's 31 and 28 more
    // reach 29 February, 19782.
    EXPECT_EQ(s[1].number, 19782);  // days from 1970-01-01
    EXPECT_EQ(s[3].op, Op::Touch);
    EXPECT_EQ(s[4].op, Op::Cancel);
    EXPECT_EQ(s[5].number, 0.25);
    // Not a day, not a seed, a slider without its value: each names its line.
    for (const char* bad : {"boot\ndate 2025-02-29\n", "boot\ndate 1969-12-31\n", "boot\ndate 2025-1-05\n",
                            "boot\ndate 2025-01-05x\n", "boot\nseed -1\n", "boot\nseed 18446744073709551616\n",
                            "boot\nslider A/Volume\n", "boot\nslider A/Volume loud\n", "boot\ntouch now\n",
                            "boot\ncancel\n"}) {
        try {
            parseScript(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, 2) << bad;
        }
    }
}
