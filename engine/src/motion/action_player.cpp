/*
 * Tracks which named action a character is playing and how long it has run. Playing looks the name
 * up in the authored list, copies the entry and restarts the clock. Each frame then adds its time,
 * and an action that does not loop stops itself once it reaches a positive length.
 */
#include "engine/motion/action_player.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace engine {

ENGINE_REGISTER(ActionPlayer, Behaviour) {
    c.field("actions", &ActionPlayer::actions);
    c.field("action", &ActionPlayer::action);
    c.field("playOnStart", &ActionPlayer::playOnStart);
    c.op("Play", static_cast<void (ActionPlayer::*)()>(&ActionPlayer::play));
    c.op("PlayAction", &ActionPlayer::playNamed);
    c.op("Stop", &ActionPlayer::stop);
}

const CharacterAction* ActionPlayer::find(std::string_view name) const {
    for (const auto& a : actions)
        if (a.name == name) return &a;
    return nullptr;
}

void ActionPlayer::play(std::string_view name) {
    const CharacterAction* a = find(name);
    if (!a) {
        // A missing action is content to fix, not a reason to stop the character:
        // say it once and let the current action go on.
        if (std::find(reported_.begin(), reported_.end(), name) == reported_.end()) {
            reported_.emplace_back(name);
            log::error(Component::whereabouts() + ": no action named \"" + std::string(name) + "\"");
        }
        return;
    }
    info_ = *a;
    current_ = a->name;
    time_ = 0;
    playing_ = true;
    // Counts replays too, so a restart of the action already running still shows as a change.
    ++plays_;
}

void ActionPlayer::stop() { playing_ = false; }

double ActionPlayer::phase() const {
    double len = info_.seconds;
    // Without a length there is nothing to wrap or clamp against, and fmod by 0 would give NaN.
    if (len <= 0) return time_;
    // A 2-second loop at time 5 reads 1; the clock itself keeps growing.
    if (info_.loop) return std::fmod(time_, len);
    return std::min(time_, len);
}

void ActionPlayer::onStart() {
    if (playOnStart) play();
}

void ActionPlayer::onFrame() {
    if (!playing_) return;
    time_ += time::delta();
    if (!info_.loop && info_.seconds > 0 && time_ >= info_.seconds) {
        time_ = info_.seconds;
        playing_ = false;
    }
}

}  // namespace engine
