// The face of the daily reward calendar: marks today's card, stamps the days
// already claimed in the running cycle and tells the player, on the claim
// button and in a note, whether today's gift is still waiting or comes back
// tomorrow. It only reads the calendar: when a claim is allowed stays the
// calendar's rule.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/services/reward_calendar.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class DailyRewardBoard : public engine::Behaviour {
    ENGINE_COMPONENT(DailyRewardBoard)
public:
    DailyRewardBoard() = default;

    engine::Ref<engine::RewardCalendar> calendar;
    // Card k shows day k + 1. A card's children named "Today..." mark today's
    // card and those named "Stamp..." a claimed day.
    std::vector<engine::Ref<engine::Object>> cards;
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Text> claimLabel;
    engine::Ref<engine::Text> note;

    std::string readyLabel = "CLAIM";
    std::string waitLabel = "CLAIMED TODAY";
    std::string readyNote = "Today's gift is waiting for you!";
    // Followed by the day number tomorrow's claim gives.
    std::string waitNote = "Come back tomorrow for day ";
    engine::Color readyColor{0.18f, 0.49f, 0.2f, 1};
    engine::Color waitColor{0.38f, 0.38f, 0.38f, 1};

    void onEnable() override;
    void onDisable() override;

    // Shows the calendar as it stands now.
    void Refresh();
    // Bound after the calendar's claim on the claim button: a press that the
    // calendar refused nudges the note, so a second tap is answered too.
    void ClaimPressed();

private:
    engine::Ref<engine::RewardCalendar> subscribed_;
    int handler_ = 0;
    bool claimSeen_ = false;
};
