/*
 * Offers the daily calendar to scenes as a behaviour with a rewards field and a Claim operation.
 * The DailyCalendar behind it is built once, from the runtime's preferences and the device's date.
 */
#include "engine/services/reward_calendar.h"

#include "engine/runtime.h"
#include "engine/services/device.h"

namespace engine {

ENGINE_REGISTER(RewardCalendar, Behaviour) {
    c.field("rewards", &RewardCalendar::rewards);
    c.op("Claim", &RewardCalendar::Claim);
}

RewardCalendar::RewardCalendar() = default;
RewardCalendar::~RewardCalendar() = default;

// The rewards are copied on the first call, so a later change to the field does not reach the
// calendar.
DailyCalendar& RewardCalendar::calendar() {
    if (!calendar_) {
        Runtime& rt = Runtime::current();
        // The device's date, which a script or a recording may have fixed.
        DailyCalendar::DateSource today;
        // Without a device the source stays empty, and DailyCalendar falls back to the local date.
        if (const Device* device = rt.services().device) today = [device] { return device->today(); };
        calendar_ = std::make_unique<DailyCalendar>(rt.prefs(), std::move(today));
        std::vector<DailyReward> days;
        for (const auto& r : rewards) days.push_back({r.unit, r.amount});
        calendar_->setRewards(std::move(days));
    }
    return *calendar_;
}

void RewardCalendar::onCreate() { calendar(); }

std::optional<int> RewardCalendar::Claim() { return calendar().claim(); }

}  // namespace engine
