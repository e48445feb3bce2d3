// A character action player: plays one named action of a character ("Happy",
// "Sad", ...) at a time and records which one and for how long, for the animation
// layer and the renderer to show and for tests to read.
//
// The character's actions are listed in the scene with their length. Playing an
// action restarts it from its beginning, even when it is the one playing. A
// one-shot action stops playing at its end and stays the current action (the pose
// it ends in); a looping one plays until another replaces it; a length of 0 holds
// until another action is played. Time is game time: at time scale 0 it stands.
//
// A name the character does not have is a content error: it is logged once per
// name and player as an error line, and the call is ignored, so what was playing
// goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"

namespace engine {

struct CharacterAction {
    std::string name;
    float seconds = 0;  // one play; 0 holds until another action
    bool loop = false;

    static void describe(FieldList<CharacterAction>& f) {
        f.field("name", &CharacterAction::name);
        f.field("seconds", &CharacterAction::seconds);
        f.field("loop", &CharacterAction::loop);
    }
};

class ActionPlayer : public Behaviour {
    ENGINE_COMPONENT(ActionPlayer)
public:
    ActionPlayer() = default;

    // ---- scene-configured
    std::vector<CharacterAction> actions;
    std::string action;        // what play() plays
    bool playOnStart = false;

    // ---- operations
    void play() { play(action); }
    void play(std::string_view name);
    void stop();

    // ---- what is playing
    bool playing() const { return playing_; }
    // The action playing or last played; empty before the first.
    const std::string& current() const { return current_; }
    // Seconds since the current action began.
    double time() const { return time_; }
    // Seconds into the action's own timeline: wraps for a looping action, stops at
    // the end of a one-shot one.
    double phase() const;
    // Actions started so far; tells a restart of the same action from a long play.
    std::uint64_t plays() const { return plays_; }
    bool has(std::string_view name) const { return find(name) != nullptr; }

    void onStart() override;
    void onFrame() override;

private:
    const CharacterAction* find(std::string_view name) const;
    void playNamed(const std::string& name) { play(name); }

    std::string current_;
    CharacterAction info_;  // a copy: the scene's list may change while it plays
    double time_ = 0;
    std::uint64_t plays_ = 0;
    bool playing_ = false;
    std::vector<std::string> reported_;
};

}  // namespace engine
