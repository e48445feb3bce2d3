// The layout report's rules on small dumps: each fault found with its widget,
// and what the rules allow left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_rules.h"

namespace {

// Lists the problems met while reading the dump first, then those of each screen in turn. The
// tests compare the whole list, so a missing, extra or reordered problem fails them.
std::vector<std::string> problemsOf(const std::string& dump) {
    std::vector<layout::Problem> problems;
    auto screens = layout::readDumps(dump, problems);
    for (const auto& s : screens)
        for (auto& p : layout::check(s)) problems.push_back(std::move(p));
    std::vector<std::string> out;
    for (const auto& p : problems) out.push_back(layout::describe(p));
    return out;
}

}  // namespace

TEST(LayoutRules, EachFaultIsNamedWithItsScreenAndWidget) {
    const std::string dump =
        "[   1.000] a log line the report skips\n"
        "# widgets 390x844 complete\n"
        "# widget P/Back 0 0 390 844 image backdrop\n"           // under the ads by design
        "# widget P/Home 20 600 120 60 button\n"                 // under the MREC
        "# widget P/Home/Label 20 600 120 60 text=16.0 ink=50,620,60,16\n"
        "# widget P/Title 0 20 390 60 text=20.0 ink=100,30,190,20\n"
        "# widget P/Subtitle 0 40 390 40 text=16.0 ink=120,45,150,16\n"  // over the title's letters
        "# widget P/Note 0 100 390 30 text=12.5 caption ink=150,105,90,13\n"  // a caption may be 12
        "# widget P/Small 0 140 390 30 text=12.5 ink=150,145,90,13\n"
        "# widget P/Pause 340 100 40 40 button\n"
        "# widget P/Far 300 200 120 50 button\n"
        "# widget P/Coins 0 300 200 40 text=16.0 ink=20,305,160,16\n"
        "# widget P/CoinBar 100 290 200 60 image\n"              // drawn over the coins' letters
        "# ad MREC 45 500 300 250\n"
        "# ad BANNER 35 794 320 50\n";
    // The MREC ad spans x 45 to 345 and y 500 to 750, so it meets Home at x 20 to 140, y 600 to
    // 660. Title's letters end at y 50 and Subtitle's begin at 45, an overlap of 5 px. Pause ends
    // at x 380, inside the 390 px width, so only its size is named, while Far reaches 300 + 120 =
    // 420.
    const std::vector<std::string> want = {
        "390x844 complete P/Home: under the MREC ad at 45 500 300 250",
        "390x844 complete P/Home/Label: under the MREC ad at 45 500 300 250",
        "390x844 complete P/Subtitle: text overlaps the text of P/Title",
        "390x844 complete P/Small: text of 12.5 px, under the 14 px of text here",
        "390x844 complete P/Pause: press target of 40x40 px, under 44x44",
        "390x844 complete P/Far: cut off by the screen's edge at 300 200 120 50",
        "390x844 complete P/Coins: text covered by P/CoinBar, drawn over it",
    };
    EXPECT_EQ(problemsOf(dump), want);
}

// The shorter side sets the growth: 1080 / 720 = 1.5, so the 14 px limit becomes 21 and the
// title's 20 falls short. The backdrop comes after the HUD widgets and before the window, so only
// the HUD is left out.
TEST(LayoutRules, WhatADimmerCoversIsLeftOutAndLimitsGrowWithTheScreen) {
    // A panel opened over the HUD: the HUD's tiny label and small button are
    // not read meanwhile; the panel's own 20 px text is too small at 1080 px.
    const std::string dump =
        "# widgets 1920x1080 pause\n"
        "# widget G/Hud/Turns 10 10 100 30 text=9.0 ink=20,15,40,9\n"
        "# widget G/Hud/Pause 1880 10 30 30 button\n"
        "# widget G/PausePanel 0 0 1920 1080 image backdrop\n"
        "# widget G/PausePanel/Window 560 240 800 600 image\n"
        "# widget G/PausePanel/Window/Title 560 260 800 80 text=20.0 ink=860,290,200,20\n";
    EXPECT_EQ(problemsOf(dump), std::vector<std::string>{
                                    "1920x1080 pause G/PausePanel/Window/Title: text of 20 px, under the 21 px of text here"});
    // Turning the phone to 844x390 keeps the shorter side at 390, so the caption limit stays 12.
    // The press target stays 44 even at 1080 px, where the text limit has grown.
    EXPECT_FLOAT_EQ(layout::limitsFor(390, 844).text, 14);
    EXPECT_FLOAT_EQ(layout::limitsFor(844, 390).caption, 12);
    EXPECT_FLOAT_EQ(layout::limitsFor(1920, 1080).target, 44);
}

TEST(LayoutRules, ABrokenWalkIsAProblemToo) {
    const std::string dump =
        "# widgets 1280x720 settings\n"
        "# widget M/Panel 0 0 1280 720 image\n"
        "# ad INTER 0 0 1280 720\n"
        "# widget M/Broken 1 2 three 4\n"
        "# error: script line 12: no object at M/Settings\n";
    // Dump lines are counted from 1, the header included. The ad gives one problem for the screen
    // as a whole, without a path, and the panel beneath it gets none of its own.
    EXPECT_EQ(problemsOf(dump),
              (std::vector<std::string>{"unreadable dump line 4: # widget M/Broken 1 2 three 4",
                                        "the walk stopped: error: script line 12: no object at M/Settings",
                                        "1280x720 settings: a full-screen ad (INTER) covers the game: take the dump "
                                        "once it has closed"}));
    // Output without a dump header yields no screen to check and is no problem in itself.
    EXPECT_EQ(problemsOf("no dump at all\n"), std::vector<std::string>{});
}
