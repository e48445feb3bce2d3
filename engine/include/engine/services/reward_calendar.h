// The daily reward calendar as a scene component: the menu scene configures the
// days' rewards on it, and the game listens to its prize-claimed notification.
#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/services/daily_calendar.h"

namespace engine {

struct DailyRewardEntry {
    std::string unit;
    int amount = 0;
    static void describe(FieldList<DailyRewardEntry>& f) {
        f.field("unit", &DailyRewardEntry::unit).field("amount", &DailyRewardEntry::amount);
    }
};

class RewardCalendar : public Behaviour {
    ENGINE_COMPONENT(RewardCalendar)
public:
    RewardCalendar();
    ~RewardCalendar() override;

    std::vector<DailyRewardEntry> rewards;

    // The calendar over the runtime's preference store, made when first needed.
    DailyCalendar& calendar();
    // Claims today's reward if the calendar allows; the notification carries the day.
    std::optional<int> Claim();

    void onCreate() override;

private:
    std::unique_ptr<DailyCalendar> calendar_;
};

}  // namespace engine
