#include "Scripts/DailyRewardBoard.h"

#include <string_view>

#include "engine/motion/tween.h"

ENGINE_REGISTER(DailyRewardBoard, engine::Behaviour) {
    c.field("calendar", &DailyRewardBoard::calendar);
    c.field("cards", &DailyRewardBoard::cards);
    c.field("claimButton", &DailyRewardBoard::claimButton);
    c.field("claimLabel", &DailyRewardBoard::claimLabel);
    c.field("note", &DailyRewardBoard::note);
    c.field("readyLabel", &DailyRewardBoard::readyLabel);
    c.field("waitLabel", &DailyRewardBoard::waitLabel);
    c.field("readyNote", &DailyRewardBoard::readyNote);
    c.field("waitNote", &DailyRewardBoard::waitNote);
    c.field("readyColor", &DailyRewardBoard::readyColor);
    c.field("waitColor", &DailyRewardBoard::waitColor);
    c.op("Refresh", &DailyRewardBoard::Refresh);
    c.op("ClaimPressed", &DailyRewardBoard::ClaimPressed);
}

namespace {

// A look may come in parts drawn at different depths (a frame under the
// labels, a badge over them): every child whose name starts with the look's.
void showChild(engine::Object& card, std::string_view look, bool on) {
    for (std::size_t i = 0; i < card.childCount(); ++i) {
        engine::Object& part = *card.child(i);
        if (part.name().starts_with(look)) part.setActive(on);
    }
}

}  // namespace

void DailyRewardBoard::onEnable() {
    // A claim made any other way (the driver's claim-daily) shows at once too.
    if (engine::RewardCalendar* c = calendar.get()) {
        subscribed_ = c;
        handler_ = c->calendar().prizeClaimed.add([this](int) {
            claimSeen_ = true;
            Refresh();
        });
    }
    Refresh();
}

void DailyRewardBoard::onDisable() {
    if (engine::RewardCalendar* c = subscribed_.get()) c->calendar().prizeClaimed.remove(handler_);
    subscribed_ = nullptr;
    handler_ = 0;
}

void DailyRewardBoard::Refresh() {
    engine::DailyCalendar& days = calendar->calendar();
    using State = engine::DailyCalendar::DayState;
    const bool ready = days.canClaim();
    // Today's card is the one a claim gives now, or the one claimed today.
    const int today = days.currentDay();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const int day = static_cast<int>(i) + 1;
        engine::Object& card = *cards[i];
        showChild(card, "Today", day == today);
        showChild(card, "Stamp", days.dayState(day) == State::Claimed);
    }
    if (claimLabel) claimLabel->text = ready ? readyLabel : waitLabel;
    if (claimButton) claimButton->color = ready ? readyColor : waitColor;
    if (note) {
        const int last = days.lastClaimedDay();
        const int tomorrow = last >= 1 && last < days.cycleLength() ? last + 1 : 1;
        note->text = ready ? readyNote : waitNote + std::to_string(tomorrow) + "!";
    }
}

void DailyRewardBoard::ClaimPressed() {
    const bool claimed = claimSeen_;
    claimSeen_ = false;
    Refresh();
    if (claimed || !note) return;
    engine::Object& o = note->object();
    engine::tween::stopAll(o);
    o.setLocalScale({1.25f, 1.25f, 1.25f});
    engine::tween::scaleTo(o, 1, 0.3f);
}
