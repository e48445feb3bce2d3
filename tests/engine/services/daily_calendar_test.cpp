/*
 * Checks the daily reward calendar against a clock that the tests move by hand. The calendar gets
 * its date from a callback that reads the fixture's today, so changing that value between claims
 * plays out consecutive days, gaps and a clock set back. Results are read both from what claim
 * returns and from the day numbers the prizeClaimed handler collects.
 */
#include "engine/services/daily_calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

using namespace std::chrono;

class DailyCalendarTest : public ::testing::Test {
protected:
    // The callback reads today at the moment it is called, so nextDay takes effect without
    // touching the calendar. Members are built in declaration order, so prefs has to stay declared
    // above calendar.
    DailyCalendarTest() : calendar(prefs, [this] { return year_month_day{today}; }) {
        calendar.setRewards({{"coins", 100}, {"coins", 200}, {"coins", 300}, {"coins", 400}, {"coins", 500},
                             {"character", 1}});
        calendar.prizeClaimed.add([this](int day) { claimed.push_back(day); });
    }

    void nextDay(int days = 1) { today += std::chrono::days{days}; }

    PrefStore prefs;  // in memory
    sys_days today = sys_days{2024y / March / 30};
    DailyCalendar calendar;
    std::vector<int> claimed;
};

TEST_F(DailyCalendarTest, OneClaimPerCalendarDay) {
    EXPECT_TRUE(calendar.canClaim());
    EXPECT_EQ(calendar.claim(), 1);
    EXPECT_FALSE(calendar.canClaim());
    EXPECT_EQ(calendar.claim(), std::nullopt);
    EXPECT_EQ(claimed, std::vector<int>{1}) << "the notification comes once per claim";

    nextDay();  // across the month end
    EXPECT_EQ(calendar.currentDay(), 2);
    EXPECT_EQ(calendar.claim(), 2);
    EXPECT_EQ(claimed, (std::vector<int>{1, 2}));
    EXPECT_EQ(calendar.reward(2).amount, 200);
}

TEST_F(DailyCalendarTest, CycleStartsAgainAfterTheLastDay) {
    // Eight claims on consecutive days run past the six rewards, so claims seven and eight come
    // out as days 1 and 2.
    for (int i = 0; i < 8; ++i) {
        calendar.claim();
        nextDay();
    }
    EXPECT_EQ(claimed, (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2}));
}

TEST_F(DailyCalendarTest, MissedDayStartsTheCycleAgain) {
    calendar.claim();
    nextDay();
    calendar.claim();
    nextDay();
    calendar.claim();
    EXPECT_EQ(calendar.lastClaimedDay(), 3);
    // The last claim was on 1 April and the clock now reads 3 April, so 2 April passed unclaimed
    // and the run is broken before any new claim.
    nextDay(2);
    EXPECT_EQ(calendar.lastClaimedDay(), 0) << "the old run no longer counts";
    EXPECT_EQ(calendar.dayState(1), DailyCalendar::DayState::Claimable);
    EXPECT_EQ(calendar.dayState(2), DailyCalendar::DayState::Upcoming);
    EXPECT_EQ(calendar.claim(), 1);
    EXPECT_EQ(calendar.dayState(1), DailyCalendar::DayState::Claimed);
}

TEST_F(DailyCalendarTest, ClockSetBackGivesNoExtraClaim) {
    calendar.claim();
    nextDay(-1);
    EXPECT_FALSE(calendar.canClaim());
    EXPECT_EQ(calendar.claim(), std::nullopt);
    // From 29 March this lands on 31 March, the day after the stored claim, so the run goes on
    // with day 2.
    nextDay(2);
    EXPECT_EQ(calendar.claim(), 2);
}

TEST_F(DailyCalendarTest, StateIsStoredInTheCalendarsOwnKeysAndSaved) {
    const auto file = std::filesystem::temp_directory_path() / "svc_calendar_prefs.json";
    std::filesystem::remove(file);
    {
        PrefStore disk(file);
        DailyCalendar cal(disk, [this] { return year_month_day{today}; });
        cal.setRewards(calendar.rewards());
        cal.claim();
        // Written by the claim itself: no explicit save follows here.
    }
    PrefStore reread(file);
    EXPECT_EQ(reread.getInt(DailyCalendar::kLastDayKey), 1);
    EXPECT_EQ(reread.entries().size(), 2u) << "no keys besides its own";
    nextDay();
    DailyCalendar again(reread, [this] { return year_month_day{today}; });
    again.setRewards(calendar.rewards());
    EXPECT_EQ(again.claim(), 2);
    std::filesystem::remove(file);
}

TEST_F(DailyCalendarTest, ShorterRewardListRestartsAStoredLaterDay) {
    for (int i = 0; i < 5; ++i) {
        calendar.claim();
        nextDay();
    }
    // Five claims leave day 6 as the next one, which a list of three does not have, so the cycle
    // restarts at day 1.
    calendar.setRewards({{"coins", 1}, {"coins", 2}, {"coins", 3}});
    EXPECT_EQ(calendar.claim(), 1);
}

TEST_F(DailyCalendarTest, BadDayOrNoRewardsIsAClearError) {
    EXPECT_THROW(calendar.reward(0), std::out_of_range);
    EXPECT_THROW(calendar.reward(7), std::out_of_range);

    std::vector<std::string> errors;
    int sink = log::addSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) errors.emplace_back(text);
    });
    PrefStore empty;
    DailyCalendar unconfigured(empty, [this] { return year_month_day{today}; });
    EXPECT_FALSE(unconfigured.canClaim());
    EXPECT_EQ(unconfigured.claim(), std::nullopt);
    // year_month_day holds 30 February without complaint and merely reports ok() as false, so the
    // calendar itself has to refuse the date.
    DailyCalendar badClock(empty, [] { return year_month_day{2024y / February / 30}; });
    badClock.setRewards(calendar.rewards());
    EXPECT_EQ(badClock.claim(), std::nullopt);
    log::removeSink(sink);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(empty.entries().empty()) << "a refused claim writes nothing";
}

}  // namespace
}  // namespace engine
