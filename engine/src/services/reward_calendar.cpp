#include "engine/services/reward_calendar.h"

#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(RewardCalendar, Behaviour) {
    c.field("rewards", &RewardCalendar::rewards);
    c.op("Claim", &RewardCalendar::Claim);
}

RewardCalendar::RewardCalendar() = default;
RewardCalendar::~RewardCalendar() = default;

DailyCalendar& RewardCalendar::calendar() {
    if (!calendar_) {
        calendar_ = std::make_unique<DailyCalendar>(Runtime::current().prefs());
        std::vector<DailyReward> days;
        for (const auto& r : rewards) days.push_back({r.unit, r.amount});
        calendar_->setRewards(std::move(days));
    }
    return *calendar_;
}

void RewardCalendar::onCreate() { calendar(); }

std::optional<int> RewardCalendar::Claim() { return calendar().claim(); }

}  // namespace engine
