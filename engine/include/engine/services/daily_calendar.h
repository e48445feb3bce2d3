// The daily reward calendar: a cycle of days, one reward each. One claim per
// local calendar day; the day after the last one, or a missed day, starts the
// cycle again at day 1. Its state (last claimed day and date) lives in the
// preference store under keys of its own, so it survives restarts.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/pref_store.h"
#include "engine/services/notification_list.h"

namespace engine {

struct DailyReward {
    std::string unit;  // what the amount counts, as shown to the player
    int amount = 0;
};

class DailyCalendar {
public:
    using DateSource = std::function<std::chrono::year_month_day()>;

    static constexpr const char* kLastDayKey = "DailyCalendar_LastDay";
    static constexpr const char* kLastDateKey = "DailyCalendar_LastDate";  // days since 1970-01-01, local

    enum class DayState { Claimed, Claimable, Upcoming };

    // Without a date source the device's local date is used. The store must
    // outlive the calendar.
    explicit DailyCalendar(PrefStore& prefs, DateSource today = {});

    DailyCalendar(const DailyCalendar&) = delete;
    DailyCalendar& operator=(const DailyCalendar&) = delete;

    // The cycle is as long as the list (six days in this game).
    void setRewards(std::vector<DailyReward> rewards) { rewards_ = std::move(rewards); }
    const std::vector<DailyReward>& rewards() const { return rewards_; }
    int cycleLength() const { return static_cast<int>(rewards_.size()); }

    // Reward of the 1-based day. Throws std::out_of_range naming the day and
    // the cycle for a day outside it.
    const DailyReward& reward(int day) const;

    bool canClaim() const;
    // The day a claim today gives, or would have given had it not been made
    // yet; 0 when no rewards are configured.
    int currentDay() const;
    // The last day claimed in the cycle that is still running today (0: none).
    int lastClaimedDay() const;
    DayState dayState(int day) const;

    // Claims today's reward: stores the new state, saves the store, then raises
    // prizeClaimed with the 1-based day. Returns that day, or nothing when no
    // claim is allowed now (already claimed today, or nothing configured).
    std::optional<int> claim();

    NotificationList<int> prizeClaimed{"daily prize claimed"};

    // The device's local date.
    static std::chrono::year_month_day localToday();

private:
    std::optional<int> todayNumber() const;
    // Next day to claim and whether a claim is allowed, from the stored state.
    struct Standing {
        bool allowed = false;
        int day = 0;
        int lastInCycle = 0;
    };
    Standing standing() const;

    PrefStore& prefs_;
    DateSource today_;
    std::vector<DailyReward> rewards_;
};

}  // namespace engine
