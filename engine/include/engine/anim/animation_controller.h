// An animation controller: a small state list, named bool parameters and
// triggers, and the clock of the state being played. It produces no pose itself:
// the renderer reads the current state's name, its normalized time and speed and
// the parameters, and poses the model procedurally from them.
//
// Scene fields:
//   "states":      [{ "name": "Run", "length": 0.8, "loop": true, "speed": 1,
//                     "events": [{ "time": 0.5, "call": SCENE_EVENT }] }]
//   "transitions": [{ "from": "Idle", "to": "Run", "when": "Run", "is": true,
//                     "trigger": "", "atEnd": false }]
//   "bools":       [{ "name": "Run", "value": false }]
//   "triggers":    ["win"]
//   "defaultState" (the first state when empty), "speed", "unscaledTime"
//
// Each frame, after the behaviours' onFrame (so parameters set there count at
// once): the first transition whose conditions all hold is taken (at most one a
// frame), then the clock advances by the frame time times the playback speed and
// the state's own speed. A transition from "" leaves any state but its target.
// Its conditions: `when` names a bool that must read `is`; `trigger` names a
// trigger that must be set and is consumed by taking the transition; `atEnd`
// waits for one whole pass of the current state. Events fire as the state's
// normalized time passes their `time` (0..1), on every pass of a looping state.
//
// The clock runs on game time, so animation stands still at time scale 0, unless
// `unscaledTime` is set. A disabled controller keeps its state and clock where
// they are; parameters can still be set and play() still switches the state.
//
// Names that the controller does not declare (a parameter, trigger or state) are
// ignored: nothing changes and nothing is logged, because the game's log is kept
// for the game's own lines. Each such name is kept once in ignoredNames(), where
// tests and debugging tools catch the typo. The definition is read the first time
// the controller is used; an inconsistent one (a transition to a state that does
// not exist, a length of 0...) is reported as an error of the controller's object
// when it is created, and the broken entries are left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/scene_event.h"

namespace engine {

struct AnimationEvent {
    float time = 0;  // normalized time within one pass, 0..1
    SceneEvent call;
    static void describe(FieldList<AnimationEvent>& f);
};

struct AnimationState {
    std::string name;
    float length = 1;  // seconds of one pass at speed 1
    bool loop = true;
    float speed = 1;  // multiplies the controller's playback speed
    std::vector<AnimationEvent> events;
    static void describe(FieldList<AnimationState>& f);
};

struct AnimationTransition {
    std::string from;  // "": from any other state
    std::string to;
    std::string when;  // a bool parameter, "" for none
    bool is = true;
    std::string trigger;  // "" for none
    bool atEnd = false;
    static void describe(FieldList<AnimationTransition>& f);
};

struct AnimationBool {
    std::string name;
    bool value = false;
    static void describe(FieldList<AnimationBool>& f);
};

class AnimationController final : public Behaviour {
    ENGINE_COMPONENT(AnimationController)
public:
    AnimationController() = default;

    // ---- definition (scene fields)
    std::vector<AnimationState> states;
    std::vector<AnimationTransition> transitions;
    std::vector<AnimationBool> bools;
    std::vector<std::string> triggers;
    std::string defaultState;
    bool unscaledTime = false;

    // ---- parameters
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;  // false for an unknown name
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    // Reads a trigger once: true if it was set, and it is cleared.
    bool consumeTrigger(std::string_view name);

    // ---- playback
    // Switches to the state at its start, also when it is the current state.
    void play(std::string_view state);
    float speed() const { return speed_; }
    // Throws std::invalid_argument for a negative or non-finite speed (kept as it was).
    void setSpeed(float speed);

    // ---- what the renderer poses from
    const std::string& state() const;  // "" without states
    // Within the current pass, 0..1; a finished one-pass state stays at 1.
    float normalizedTime() const;
    // Whole passes completed since the state was entered.
    int passes() const;
    // The controller's speed times the state's.
    float stateSpeed() const;
    struct Parameter {
        std::string name;
        bool value = false;
        bool trigger = false;
    };
    const std::vector<Parameter>& parameters() const;

    const std::vector<std::string>& ignoredNames() const { return ignored_; }

    // One frame of state logic and clock; the animation system calls it.
    void advance(float dt);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class AnimationSystem;
    struct Compiled {
        int from, to, boolParam, trigger;
        bool is, atEnd;
    };

    void compile() const;
    void ensureCompiled() const {
        if (!compiled_) compile();
    }
    int findParam(std::string_view name, bool trigger) const;
    void ignore(std::string_view name) const;
    void enter(int state);
    void fireEvents(double from, double to, bool inclusiveFrom);

    void playByName(const std::string& s) { play(s); }
    void setTriggerByName(const std::string& s) { setTrigger(s); }
    void resetTriggerByName(const std::string& s) { resetTrigger(s); }
    void setBoolTrue(const std::string& s) { setBool(s, true); }
    void setBoolFalse(const std::string& s) { setBool(s, false); }

    float speed_ = 1;

    // Built from the definition on first use; mutable so that readers may build it.
    mutable bool compiled_ = false;
    mutable std::string definitionErrors_;
    mutable std::vector<Parameter> params_;
    mutable std::vector<Compiled> compiledTransitions_;
    mutable std::vector<std::string> ignored_;
    mutable int current_ = -1;

    double progress_ = 0;       // passes of the current state, fractional
    bool freshState_ = true;    // no time has passed in it yet: events at 0 are still due
    std::uint32_t entered_ = 0; // counts state changes, so an event that switches state stops the rest
    std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace engine
