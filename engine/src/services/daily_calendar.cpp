#include "engine/services/daily_calendar.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "engine/log.h"

namespace engine {

DailyCalendar::DailyCalendar(PrefStore& prefs, DateSource today) : prefs_(prefs), today_(std::move(today)) {
    if (!today_) today_ = &DailyCalendar::localToday;
}

std::chrono::year_month_day DailyCalendar::localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

const DailyReward& DailyCalendar::reward(int day) const {
    if (day < 1 || day > cycleLength())
        throw std::out_of_range("daily calendar: day " + std::to_string(day) + " is outside the cycle of " +
                                std::to_string(cycleLength()) + " days");
    return rewards_[static_cast<std::size_t>(day - 1)];
}

std::optional<int> DailyCalendar::todayNumber() const {
    const std::chrono::year_month_day date = today_();
    if (!date.ok()) return std::nullopt;
    return static_cast<int>(std::chrono::sys_days{date}.time_since_epoch().count());
}

DailyCalendar::Standing DailyCalendar::standing() const {
    const int length = cycleLength();
    const std::optional<int> today = todayNumber();
    if (length == 0 || !today) return {};
    if (!prefs_.hasKey(kLastDateKey)) return {true, 1, 0};

    const int lastDate = prefs_.getInt(kLastDateKey);
    // A stored day outside the cycle (the list got shorter since) counts as
    // the end of a cycle.
    const int lastDay = std::clamp(prefs_.getInt(kLastDayKey), 0, length);
    // The same day, or a date before the last claim (the device clock was set
    // back): no claim until a new day comes after the last claim. Otherwise
    // moving the clock back and forth would pay out again and again.
    if (*today <= lastDate) return {false, std::max(lastDay, 1), lastDay};
    if (*today == lastDate + 1) {
        const int next = lastDay >= 1 && lastDay < length ? lastDay + 1 : 1;
        return {true, next, next == 1 ? 0 : lastDay};
    }
    return {true, 1, 0};  // a missed day starts the cycle again
}

bool DailyCalendar::canClaim() const { return standing().allowed; }

int DailyCalendar::currentDay() const { return standing().day; }

int DailyCalendar::lastClaimedDay() const { return standing().lastInCycle; }

DailyCalendar::DayState DailyCalendar::dayState(int day) const {
    const Standing s = standing();
    if (day >= 1 && day <= s.lastInCycle) return DayState::Claimed;
    if (s.allowed && day == s.day) return DayState::Claimable;
    return DayState::Upcoming;
}

std::optional<int> DailyCalendar::claim() {
    if (rewards_.empty()) {
        log::error("daily calendar: no rewards are configured, so there is nothing to claim");
        return std::nullopt;
    }
    const std::optional<int> today = todayNumber();
    if (!today) {
        log::error("daily calendar: the device date is not a valid date; no claim");
        return std::nullopt;
    }
    const Standing s = standing();
    if (!s.allowed) return std::nullopt;
    // State first and on disk, then the payout: a crash in between can lose
    // a claim but never pay one twice.
    prefs_.setInt(kLastDayKey, s.day);
    prefs_.setInt(kLastDateKey, *today);
    prefs_.save();
    prizeClaimed.raise(s.day);
    return s.day;
}

}  // namespace engine
