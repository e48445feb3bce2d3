/*
 * Runs a state machine over named states: each advance() takes at most one transition, then moves
 * the current state's progress on and calls the events it passed. compile() turns the definition's
 * names into indexes, and calls that depend on those go through ensureCompiled() first. Bools and
 * triggers set from outside wait in params_ until advance() reads them; a transition that waited
 * for a trigger spends it. enter() switches state and counts the switch in entered_, by which
 * fireEvents() notices that an event's call changed the state under it. While enabled, the
 * controller sits in AnimationSystem's list, which drives advance().
 */
#include "engine/anim/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/anim/animation_system.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

void AnimationEvent::describe(FieldList<AnimationEvent>& f) {
    f.field("time", &AnimationEvent::time).field("call", &AnimationEvent::call);
}

void AnimationState::describe(FieldList<AnimationState>& f) {
    f.field("name", &AnimationState::name)
        .field("length", &AnimationState::length)
        .field("loop", &AnimationState::loop)
        .field("speed", &AnimationState::speed)
        .field("events", &AnimationState::events);
}

void AnimationTransition::describe(FieldList<AnimationTransition>& f) {
    f.field("from", &AnimationTransition::from)
        .field("to", &AnimationTransition::to)
        .field("when", &AnimationTransition::when)
        .field("is", &AnimationTransition::is)
        .field("trigger", &AnimationTransition::trigger)
        .field("atEnd", &AnimationTransition::atEnd);
}

void AnimationBool::describe(FieldList<AnimationBool>& f) {
    f.field("name", &AnimationBool::name).field("value", &AnimationBool::value);
}

ENGINE_REGISTER(AnimationController, Behaviour) {
    c.field("states", &AnimationController::states);
    c.field("transitions", &AnimationController::transitions);
    c.field("bools", &AnimationController::bools);
    c.field("triggers", &AnimationController::triggers);
    c.field("defaultState", &AnimationController::defaultState);
    // The field binds speed_ itself, past the check in setSpeed(), so compile() tests the range
    // again.
    c.field("speed", &AnimationController::speed_);
    c.field("unscaledTime", &AnimationController::unscaledTime);
    c.op("Play", &AnimationController::playByName);
    c.op("SetTrigger", &AnimationController::setTriggerByName);
    c.op("ResetTrigger", &AnimationController::resetTriggerByName);
    // A call by name carries a single Value, too little for a name and a bool together, so each
    // bool value has its own operation.
    c.op("SetBoolTrue", &AnimationController::setBoolTrue);
    c.op("SetBoolFalse", &AnimationController::setBoolFalse);
    c.op("SetSpeed", &AnimationController::setSpeed);
}

namespace {

constexpr std::size_t kMaxIgnoredNames = 32;

bool finite(float v) { return std::isfinite(v); }

// The first match wins and -1 means none. Transitions and current_ keep these indexes, so states
// must not be reordered or shortened once compiled.
int findState(const std::vector<AnimationState>& states, std::string_view name) {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Definition

void AnimationController::compile() const {
    // Const readers such as state() may be the first to need the compiled form, so this is const
    // and repairs the definition through a const_cast. Faults are gathered into one text instead
    // of thrown, and numbers out of range are replaced, so playback still has usable values.
    compiled_ = true;
    std::string errors;
    auto fail = [&errors](const std::string& what) { errors += (errors.empty() ? "" : "; ") + what; };
    auto self = const_cast<AnimationController*>(this);

    // NaN compares false with everything, so the test for below 0 alone would let it through.
    if (!finite(speed_) || speed_ < 0) {
        fail("speed must be 0 or more");
        self->speed_ = 1;
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
        AnimationState& s = self->states[i];
        const std::string label = "state \"" + s.name + "\"";
        if (s.name.empty()) fail("state " + std::to_string(i) + " has no name");
        // Lookups by name stop at the first state so called, which leaves a later one of the same
        // name out of reach.
        if (findState(states, s.name) != static_cast<int>(i)) fail(label + " is defined twice");
        // advance() divides by the length, so 0 must not get past here.
        if (!finite(s.length) || s.length <= 0) {
            fail(label + ": length must be above 0");
            s.length = 1;
        }
        if (!finite(s.speed) || s.speed < 0) {
            fail(label + ": speed must be 0 or more");
            s.speed = 1;
        }
        for (auto& e : s.events)
            if (!finite(e.time) || e.time < 0 || e.time > 1) {
                fail(label + ": event time must be within 0..1");
                // 1.5 becomes 1 and -0.2 becomes 0; NaN and infinity become 0.
                e.time = std::clamp(finite(e.time) ? e.time : 0.0f, 0.0f, 1.0f);
            }
        // Events fire in time order whatever order the file lists them in.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }

    params_.clear();
    // Bools and triggers share one set of names: a trigger called like a bool is refused, and the
    // one declared first stays.
    auto declare = [&](const std::string& name, bool value, bool trigger) {
        if (name.empty()) {
            fail(std::string(trigger ? "a trigger" : "a bool") + " has no name");
        } else if (std::any_of(params_.begin(), params_.end(), [&](const Parameter& p) { return p.name == name; })) {
            fail("parameter \"" + name + "\" is defined twice");
        } else {
            params_.push_back({name, value, trigger});
        }
    };
    for (const auto& b : bools) declare(b.name, b.value, false);
    for (const auto& t : triggers) declare(t, false, true);

    compiledTransitions_.clear();
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        const std::string label = "transition " + std::to_string(i);
        // In a compiled transition, from -1 means any state, and -1 for the bool or the trigger
        // means no such condition. A failed lookup gives -1 too, so the checks below look at
        // whether a name was given.
        Compiled c{-1, findState(states, t.to), -1, -1, t.is, t.atEnd};
        bool ok = true;
        if (!t.from.empty() && (c.from = findState(states, t.from)) < 0) {
            fail(label + " starts from unknown state \"" + t.from + "\"");
            ok = false;
        }
        if (c.to < 0) {
            fail(label + " goes to unknown state \"" + t.to + "\"");
            ok = false;
        }
        if (!t.when.empty() && (c.boolParam = findParam(t.when, false)) < 0) {
            fail(label + " waits for unknown bool \"" + t.when + "\"");
            ok = false;
        }
        if (!t.trigger.empty() && (c.trigger = findParam(t.trigger, true)) < 0) {
            fail(label + " waits for unknown trigger \"" + t.trigger + "\"");
            ok = false;
        }
        // A transition with an unknown name is dropped whole: its -1 would otherwise read as "any
        // state" or "no condition" and let it fire when it should wait.
        if (ok) compiledTransitions_.push_back(c);
    }

    int start = -1;
    if (!defaultState.empty()) {
        start = findState(states, defaultState);
        if (start < 0) fail("default state \"" + defaultState + "\" does not exist");
    }
    // Without a usable default the first state starts; with no states at all current_ stays -1 and
    // nothing plays.
    if (start < 0 && !states.empty()) start = 0;
    self->enter(start);
    definitionErrors_ = std::move(errors);
}

void AnimationController::onCreate() {
    ensureCompiled();
    if (!definitionErrors_.empty()) {
        std::string message = "animation definition: " + definitionErrors_;
        // Cleared before the throw, so the same faults are reported once.
        definitionErrors_.clear();
        throw std::invalid_argument(message);
    }
}

void AnimationController::onEnable() { slot_ = Runtime::current().system<AnimationSystem>().add(*this); }

void AnimationController::onDisable() {
    Runtime::current().system<AnimationSystem>().remove(slot_);
    // UINT32_MAX marks a controller that holds no slot.
    slot_ = UINT32_MAX;
}

// ---------------------------------------------------------------------------
// Parameters

int AnimationController::findParam(std::string_view name, bool trigger) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (params_[i].trigger == trigger && params_[i].name == name) return static_cast<int>(i);
    return -1;
}

void AnimationController::ignore(std::string_view name) const {
    // Unknown names are noted once each and only up to the limit, so a misspelt name used every
    // frame does not grow the list.
    if (ignored_.size() >= kMaxIgnoredNames) return;
    if (std::find(ignored_.begin(), ignored_.end(), name) == ignored_.end()) ignored_.emplace_back(name);
}

void AnimationController::setBool(std::string_view name, bool value) {
    ensureCompiled();
    int i = findParam(name, false);
    if (i < 0) return ignore(name);
    params_[i].value = value;
}

bool AnimationController::getBool(std::string_view name) const {
    ensureCompiled();
    int i = findParam(name, false);
    if (i < 0) {
        ignore(name);
        return false;
    }
    return params_[i].value;
}

void AnimationController::setTrigger(std::string_view name) {
    ensureCompiled();
    int i = findParam(name, true);
    if (i < 0) return ignore(name);
    params_[i].value = true;
}

void AnimationController::resetTrigger(std::string_view name) {
    ensureCompiled();
    int i = findParam(name, true);
    if (i < 0) return ignore(name);
    params_[i].value = false;
}

bool AnimationController::isTriggerSet(std::string_view name) const {
    ensureCompiled();
    int i = findParam(name, true);
    if (i < 0) {
        ignore(name);
        return false;
    }
    return params_[i].value;
}

// Takes a trigger by hand the way a transition does: tells whether it was set and leaves it clear.
bool AnimationController::consumeTrigger(std::string_view name) {
    ensureCompiled();
    int i = findParam(name, true);
    if (i < 0) {
        ignore(name);
        return false;
    }
    bool was = params_[i].value;
    params_[i].value = false;
    return was;
}

const std::vector<AnimationController::Parameter>& AnimationController::parameters() const {
    ensureCompiled();
    return params_;
}

// ---------------------------------------------------------------------------
// Playback

void AnimationController::play(std::string_view state) {
    ensureCompiled();
    int i = findState(states, state);
    if (i < 0) return ignore(state);
    // Playing the state that is already current restarts it from 0.
    enter(i);
}

void AnimationController::setSpeed(float speed) {
    if (!finite(speed) || speed < 0) throw std::invalid_argument("animation speed must be 0 or more");
    speed_ = speed;
}

void AnimationController::enter(int state) {
    current_ = state;
    progress_ = 0;
    // Lets the next advance() include the starting point itself, so an event at time 0 fires.
    freshState_ = true;
    ++entered_;
}

const std::string& AnimationController::state() const {
    static const std::string none;
    ensureCompiled();
    return current_ < 0 ? none : states[current_].name;
}

// A looping state gives the fraction of its pass, so progress 2.25 reads 0.25; a one-pass state
// stays at 1 once it has ended.
float AnimationController::normalizedTime() const {
    ensureCompiled();
    if (current_ < 0) return 0;
    if (!states[current_].loop) return static_cast<float>(std::min(progress_, 1.0));
    return static_cast<float>(progress_ - std::floor(progress_));
}

int AnimationController::passes() const {
    ensureCompiled();
    return static_cast<int>(std::floor(progress_));
}

float AnimationController::stateSpeed() const {
    ensureCompiled();
    return current_ < 0 ? speed_ : speed_ * states[current_].speed;
}

void AnimationController::advance(float dt) {
    ensureCompiled();
    for (const Compiled& t : compiledTransitions_) {
        // A transition from any state is skipped while its target is current, or it would restart
        // that state every frame its condition holds.
        if (t.from >= 0 ? t.from != current_ : t.to == current_) continue;
        if (t.boolParam >= 0 && params_[t.boolParam].value != t.is) continue;
        if (t.trigger >= 0 && !params_[t.trigger].value) continue;
        // Progress counts whole passes, so for a looping state this holds from the end of the
        // first pass onwards.
        if (t.atEnd && (current_ < 0 || progress_ < 1)) continue;
        // Spent only now that every condition holds; a trigger whose transition is held back by a
        // bool or atEnd stays set.
        if (t.trigger >= 0) params_[t.trigger].value = false;
        enter(t.to);
        break;
    }
    if (current_ < 0) return;

    const AnimationState& s = states[current_];
    const double before = progress_;
    // Progress is in passes, not seconds: dt 0.1 at speed 2 and state speed 1 over a length of 0.5
    // adds 0.4.
    double after = before + static_cast<double>(dt) * speed_ * s.speed / s.length;
    if (!s.loop) after = std::min(after, 1.0);
    progress_ = after;
    const bool inclusive = freshState_;
    freshState_ = false;
    if (!s.events.empty() && (after > before || inclusive)) fireEvents(before, after, inclusive);
}

void AnimationController::fireEvents(double from, double to, bool inclusiveFrom) {
    const int state = current_;
    // Comparing the count also catches a call that enters the same state again, where current_
    // would look unchanged.
    const std::uint32_t entered = entered_;
    // A frame longer than a whole pass fires each event once: those of the last
    // pass' length of time.
    if (to - from > 1) {
        // From 0.2 to 2.5 the span becomes 1.5 to 2.5: an event at 0.7 fires at 1.7 and one at 0.3
        // fires at 2.3, once each.
        from = to - 1;
        inclusiveFrom = false;
    }
    // A one-pass state ends at 1 without starting a second pass.
    const double firstPass = std::floor(from);
    const double lastPass = states[state].loop ? std::floor(to) : 0.0;
    for (double pass = firstPass; pass <= lastPass; ++pass) {
        for (std::size_t i = 0; i < states[state].events.size(); ++i) {
            const AnimationEvent& e = states[state].events[i];
            const double at = pass + e.time;
            // compile() sorted the events by time, so the rest of this pass lies beyond the span
            // too.
            if (at > to) break;
            if (at < from || (at == from && !inclusiveFrom)) continue;
            e.call.invoke();
            // The call may have switched state, disabled or destroyed this controller.
            if (!alive() || entered_ != entered || !isActiveAndEnabled()) return;
        }
    }
}

}  // namespace engine
