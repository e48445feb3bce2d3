/*
 * Poses a figure of up to six limbs by turning and shifting them away from the rest placement that
 * onCreate() records. Each update() asks resolve() for a pose, picks a phase for it, lets sample()
 * compute the offsets and hands them to apply(). The pose comes from the names of the running
 * action, the animation state or a set parameter, looked up in the rig's own table and then in the
 * built-in one; movement over the floor can turn idling into walking or running. last_ holds the
 * offsets now on screen and serves both the blending and the lift.
 */
#include "engine/anim/pose_rig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "anim/pose_system.h"
#include "engine/anim/animation_controller.h"
#include "engine/motion/action_player.h"
#include "engine/runtime.h"

namespace engine {

namespace {

// poseName() and parsePose() both read this table, so a new pose needs a row here to be written or
// read by word.
constexpr std::array<std::pair<Pose, const char*>, 11> kPoseWords{{
    {Pose::None, "none"},
    {Pose::Idle, "idle"},
    {Pose::Walk, "walk"},
    {Pose::Run, "run"},
    {Pose::Climb, "climb"},
    {Pose::Hang, "hang"},
    {Pose::Jump, "jump"},
    {Pose::Cheer, "cheer"},
    {Pose::Slump, "slump"},
    {Pose::HeadDown, "headDown"},
    {Pose::Peek, "peek"},
}};

// The names the game's characters, babies and races use.
constexpr std::array<std::pair<const char*, Pose>, 14> kBuiltIn{{
    {"Idle", Pose::Idle},
    {"Walk", Pose::Walk},
    {"isWalking", Pose::Walk},
    {"Crawl", Pose::Walk},  // the babies toddle rather than crawl: their legs show
    {"Run", Pose::Run},
    {"Climb", Pose::Climb},
    {"Hang", Pose::Hang},
    {"win", Pose::Jump},
    {"Cheer", Pose::Jump},
    {"End", Pose::Jump},
    {"Happy", Pose::Cheer},
    {"sad", Pose::Slump},
    {"Sad", Pose::HeadDown},
    {"Hide", Pose::Peek},
}};

constexpr double kTau = 6.283185307179586;
// Moved less than this (units a second), a rig counts as standing.
constexpr float kStandingSpeed = 0.25f;

// Takes whole turns, not radians: wave(0.25) is 1 and wave(1) is back at 0.
double wave(double cycles) { return std::sin(kTau * cycles); }

// The poses drawn from a phase of 0 to 1, which may follow the controller's clock; the others run
// on seconds.
bool isCycle(Pose p) { return p == Pose::Walk || p == Pose::Run || p == Pose::Climb || p == Pose::Jump; }

}  // namespace

const char* poseName(Pose pose) {
    for (const auto& [p, word] : kPoseWords)
        if (p == pose) return word;
    return "none";
}

// On an unknown word out is left as it was. The match is exact, capitals included.
bool parsePose(std::string_view word, Pose& out) {
    for (const auto& [p, w] : kPoseWords)
        if (word == w) {
            out = p;
            return true;
        }
    return false;
}

void PoseName::describe(FieldList<PoseName>& f) { f.field("name", &PoseName::name).field("pose", &PoseName::pose); }

ENGINE_REGISTER(PoseRig, Behaviour) {
    c.field("body", &PoseRig::body);
    c.field("head", &PoseRig::head);
    c.field("armLeft", &PoseRig::armLeft);
    c.field("armRight", &PoseRig::armRight);
    c.field("legLeft", &PoseRig::legLeft);
    c.field("legRight", &PoseRig::legRight);
    c.field("poses", &PoseRig::poses);
    c.field("blendSeconds", &PoseRig::blendSeconds);
    c.field("strideLength", &PoseRig::strideLength);
    c.field("runAbove", &PoseRig::runAbove);
    c.field("walkWhenMoved", &PoseRig::walkWhenMoved);
}

// ---------------------------------------------------------------------------
// Set-up

void PoseRig::onCreate() {
    // The order must match the indexes kBody to kLegR that sample() writes to.
    const Ref<Object>* limbs[kLimbs] = {&body, &head, &armLeft, &armRight, &legLeft, &legRight};
    for (int i = 0; i < kLimbs; ++i) {
        rest_[i].limb = *limbs[i];
        // A limb that is not set is allowed: it gets no rest placement and apply() passes over it.
        if (Object* o = limbs[i]->get()) {
            rest_[i].position = o->localPosition();
            rest_[i].rotation = o->localRotation();
        }
    }

    std::string errors;
    table_.clear();
    for (const PoseName& entry : poses) {
        Pose p = Pose::None;
        if (!parsePose(entry.pose, p)) {
            errors += (errors.empty() ? "" : "; ") + std::string("\"") + entry.pose + "\" for \"" + entry.name +
                      "\" is no pose";
            // Only the faulty entry is left out; the good ones still reach the table before the
            // throw at the end.
            continue;
        }
        table_.emplace_back(entry.name, p);
    }
    if (!std::isfinite(blendSeconds) || blendSeconds < 0) {
        errors += (errors.empty() ? "" : "; ") + std::string("blendSeconds must be 0 or more");
        blendSeconds = 0.15f;
    }
    if (!std::isfinite(strideLength) || strideLength <= 0) {
        errors += (errors.empty() ? "" : "; ") + std::string("strideLength must be above 0");
        strideLength = 0.9f;
    }
    if (!errors.empty()) throw std::invalid_argument("pose rig: " + errors);
}

void PoseRig::onEnable() {
    slot_ = Runtime::current().system<PoseSystem>().add(*this);
    // Time spent switched off is no movement: measure afresh.
    hasLast_ = false;
}

void PoseRig::onDisable() {
    Runtime::current().system<PoseSystem>().remove(slot_);
    slot_ = UINT32_MAX;
}

void PoseRig::findSources() {
    // Set before the search, so a rig with no controller or action player above it does not walk
    // up its parents again every frame.
    sourcesFound_ = true;
    // Starts at the rig's own object, so the nearest controller and the nearest action player win,
    // and the two may sit on different objects.
    for (Object* o = &object(); o; o = o->parent()) {
        if (!controller_)
            if (auto* c = o->get<AnimationController>()) controller_ = c;
        if (!actions_)
            if (auto* a = o->get<ActionPlayer>()) actions_ = a;
        if (controller_ && actions_) break;
    }
}

// The rig's own names come first. An entry mapped to "none" therefore switches off the built-in
// meaning of that name.
Pose PoseRig::poseFor(std::string_view name) const {
    for (const auto& [n, p] : table_)
        if (n == name) return p;
    for (const auto& [n, p] : kBuiltIn)
        if (name == n) return p;
    return Pose::None;
}

// ---------------------------------------------------------------------------
// Choosing the pose

Pose PoseRig::resolve(float dt) {
    if (!sourcesFound_) findSources();

    // How far the rig was carried this frame, on the floor only (its own lift and
    // a jump tween's height are no steps).
    const Vec3 at = object().position();
    float speed = 0;
    if (hasLast_ && dt > 0) {
        const float dx = at.x - lastPosition_.x, dz = at.z - lastPosition_.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        speed = dist / dt;
        // Counts strides walked: 1.8 units at a strideLength of 0.9 add 2. update() takes the
        // walking phase from it, which keeps the feet in step with the ground.
        stride_ += dist / strideLength;
    }
    // With no time passed the old position stays, so a move made meanwhile is measured in the next
    // frame that has a dt.
    if (dt > 0 || !hasLast_) {
        lastPosition_ = at;
        hasLast_ = true;
        moved_ = speed > kStandingSpeed;
    }

    // A running action goes before the controller, but only if its name stands for a pose;
    // otherwise the controller decides.
    if (ActionPlayer* a = actions_.get(); a && !a->current().empty()) {
        Pose p = poseFor(a->current());
        if (p != Pose::None) return p;
    }
    Pose p = Pose::Idle;
    if (AnimationController* c = controller_.get()) {
        p = poseFor(c->state());
        // A state name without a pose leaves the choice to the parameters: the first one that is
        // set and has a pose wins, in the order bools, then triggers. If none fits, the pose stays
        // None and the limbs go to rest.
        if (p == Pose::None)
            for (const auto& param : c->parameters()) {
                if (!param.value) continue;
                Pose q = poseFor(param.name);
                if (q != Pose::None) {
                    p = q;
                    break;
                }
            }
    }
    if (p == Pose::Idle && walkWhenMoved && moved_) p = speed >= runAbove ? Pose::Run : Pose::Walk;
    return p;
}

// ---------------------------------------------------------------------------
// The poses. Angles in degrees. A limb hangs along -Y from its joint: turning it
// by -x swings it forward (+Z), +z moves its end to the right (+X). The head and
// the body stand along +Y: +x bows them forward.

void PoseRig::sample(Pose pose, double phase, double seconds, Offsets& o) const {
    // Starts from zero offsets, so a limb that a pose does not mention stands at rest.
    o = Offsets{};
    const auto f = [](double v) { return static_cast<float>(v); };
    switch (pose) {
        case Pose::None:
            break;
        case Pose::Idle: {
            // The body's slow rise takes 3.2 seconds and the head's turn 7, so the two drift
            // against each other rather than repeat together.
            const double b = wave(seconds / 3.2);
            o.turn[kBody] = {f(1.2 * b), 0, 0};
            o.shift[kBody] = {0, f(0.008 * b), 0};
            o.turn[kHead] = {f(-1.5 * b), f(4 * wave(seconds / 7.0)), 0};
            o.turn[kArmL] = {f(-2 - b), 0, f(-4 - 1.5 * b)};
            o.turn[kArmR] = {f(-2 - b), 0, f(4 + 1.5 * b)};
            break;
        }
        case Pose::Walk: {
            // Arms swing against the legs: at phase 0.25 the left leg is 28 degrees forward and
            // the left arm 24 back. The lift is 0 there, with the legs widest apart, and highest
            // at 0 and 0.5 as they pass.
            const double s = wave(phase);
            o.turn[kLegL] = {f(-28 * s), 0, 0};
            o.turn[kLegR] = {f(28 * s), 0, 0};
            o.turn[kArmL] = {f(24 * s), 0, -6};
            o.turn[kArmR] = {f(-24 * s), 0, 6};
            o.turn[kBody] = {3, f(6 * s), f(3 * s)};
            o.turn[kHead] = {-2, f(-5 * s), f(-2 * s)};
            o.lift = f(0.03 * std::abs(std::cos(kTau * phase)));
            break;
        }
        case Pose::Run: {
            // Both legs swing about a point 10 degrees forward: at phase 0.25 the left is at -58
            // and the right at 38.
            const double s = wave(phase);
            o.turn[kLegL] = {f(-10 - 48 * s), 0, 0};
            o.turn[kLegR] = {f(-10 + 48 * s), 0, 0};
            o.turn[kArmL] = {f(-20 + 50 * s), 0, -10};
            o.turn[kArmR] = {f(-20 - 50 * s), 0, 10};
            o.turn[kBody] = {14, f(9 * s), 0};
            o.turn[kHead] = {-10, f(-7 * s), 0};
            o.lift = f(0.07 * std::abs(std::cos(kTau * phase)));
            break;
        }
        case Pose::Climb: {
            // One hand reaches while the other pulls; the opposite foot steps up.
            const double s = wave(phase);
            o.turn[kArmL] = {f(-150 - 25 * s), 0, -8};
            o.turn[kArmR] = {f(-150 + 25 * s), 0, 8};
            o.turn[kLegL] = {f(-15 - 25 * std::max(0.0, -s)), 0, -4};
            o.turn[kLegR] = {f(-15 - 25 * std::max(0.0, s)), 0, 4};
            o.turn[kBody] = {8, 0, f(4 * s)};
            o.turn[kHead] = {-18, 0, 0};
            o.shift[kBody] = {0, f(0.04 * std::abs(s)), 0};
            break;
        }
        case Pose::Hang: {
            const double sway = wave(seconds / 1.6);
            o.turn[kArmL] = {-165, 0, -10};
            o.turn[kArmR] = {-165, 0, 10};
            o.turn[kLegL] = {f(-6 + 6 * sway), 0, -3};
            o.turn[kLegR] = {f(-6 - 6 * sway), 0, 3};
            o.turn[kBody] = {4, 0, f(3 * sway)};
            o.turn[kHead] = {-15, 0, 0};
            break;
        }
        case Pose::Jump: {
            // Three quarters of each pass in the air, a quarter crouched for the next.
            const double q = std::min(phase / 0.75, 1.0);
            // A parabola over the airborne part: phase 0.375 gives q 0.5 and h 1, the full lift of
            // 0.42. From 0.75 on q is 1 and h is 0, on the ground.
            const double h = 4 * q * (1 - q);
            const double w = wave(phase * 2);
            o.lift = f(0.42 * h);
            o.turn[kArmL] = {0, 0, f(-150 - 15 * w)};
            o.turn[kArmR] = {0, 0, f(150 + 15 * w)};
            o.turn[kLegL] = {f(12 * h), 0, f(-10 * h)};
            o.turn[kLegR] = {f(12 * h), 0, f(10 * h)};
            o.turn[kBody] = {f(phase > 0.75 ? 10 : -4), 0, 0};
            o.turn[kHead] = {-14, 0, 0};
            break;
        }
        case Pose::Cheer: {
            // Runs on seconds, because the body turns at half the arms' rate: a phase cut back to
            // 0 at each pass would let it turn to one side only.
            const double p = seconds / 0.7;
            const double s = wave(p);
            o.turn[kArmL] = {f(-20), 0, f(-135 - 25 * s)};
            // The swing has the same sign as on the left arm, so both arms sway to the same side;
            // in Jump they mirror each other.
            o.turn[kArmR] = {f(-20), 0, f(135 - 25 * s)};
            o.turn[kBody] = {-4, f(10 * wave(p / 2)), 0};
            o.turn[kHead] = {-12, f(-6 * wave(p / 2)), 0};
            o.lift = f(0.08 * std::abs(s));
            break;
        }
        case Pose::Slump: {
            const double sway = wave(seconds / 2.2);
            o.turn[kBody] = {24, 0, f(2.5 * sway)};
            o.turn[kHead] = {26, 0, f(-3 * sway)};
            o.turn[kArmL] = {-12, 0, 6};
            o.turn[kArmR] = {-12, 0, -6};
            o.turn[kLegL] = {0, 0, -5};
            o.turn[kLegR] = {0, 0, 5};
            o.shift[kBody] = {0, -0.03f, 0};
            break;
        }
        case Pose::HeadDown: {
            // Hands to the face and a sob in the shoulders.
            const double sob = wave(seconds * 3);
            o.turn[kHead] = {34, 0, f(3 * wave(seconds * 0.7))};
            o.turn[kBody] = {12, 0, 0};
            o.shift[kBody] = {0, f(0.012 * sob), 0};
            o.turn[kArmL] = {f(-105 - 4 * sob), 0, 28};
            o.turn[kArmR] = {f(-105 - 4 * sob), 0, -28};
            break;
        }
        case Pose::Peek: {
            const double sway = wave(seconds / 1.8);
            o.turn[kArmL] = {-125, 0, 30};
            o.turn[kArmR] = {-125, 0, -30};
            o.turn[kHead] = {10, f(8 * sway), 0};
            o.turn[kBody] = {6, f(6 * sway), 0};
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// A frame

void PoseRig::update(float dt) {
    const Pose next = resolve(dt);
    if (next != shown_) {
        // Blend from what is on screen, so a pose cut short midway does not jump.
        from_ = last_;
        // A rig at rest takes its new pose in full at once; one that is already posed starts the
        // blend at 0.
        blend_ = blendSeconds > 0 && hasLast_ && !atRest_ ? 0.0f : 1.0f;
        shown_ = next;
        seconds_ = 0;
    } else if (dt <= 0 && blend_ >= 1 && !atRest_) {
        return;  // time stands still: so does the pose
    }
    pose_ = next;
    // At rest the zero offsets are written once, and after that the limbs are left alone. While a
    // blend towards None still runs, the code below eases them there.
    if (next == Pose::None && blend_ >= 1) {
        if (!atRest_) {
            apply(Offsets{});
            atRest_ = true;
        }
        return;
    }
    seconds_ += dt;
    if (blend_ < 1) blend_ = blendSeconds > 0 ? std::min(1.0f, blend_ + dt / blendSeconds) : 1.0f;

    double phase = seconds_ / 0.8;  // a cycle shown without a clock of its own
    if ((next == Pose::Walk || next == Pose::Run) && moved_) {
        // A running stride is longer than a walking one.
        phase = next == Pose::Run ? stride_ / 1.7 : stride_;
    } else if (AnimationController* c = controller_.get(); c && isCycle(next) && poseFor(c->state()) == next) {
        // The state's own clock drives the cycle only if that state's name means the pose shown,
        // so the limbs keep time with its events.
        phase = c->normalizedTime();
    }
    // sample() expects the fraction of a cycle, while strides and seconds keep growing.
    phase -= std::floor(phase);

    Offsets target;
    sample(next, phase, seconds_, target);
    if (blend_ < 1) {
        // Eases in and out: a quarter of the way through the blend the weight is about 0.16,
        // halfway it is 0.5.
        const float w = blend_ * blend_ * (3 - 2 * blend_);
        for (int i = 0; i < kLimbs; ++i) {
            target.turn[i] = lerp(from_.turn[i], target.turn[i], w);
            target.shift[i] = lerp(from_.shift[i], target.shift[i], w);
        }
        target.lift = from_.lift + (target.lift - from_.lift) * w;
    }
    apply(target);
    atRest_ = false;
}

void PoseRig::apply(const Offsets& o) {
    for (int i = 0; i < kLimbs; ++i) {
        Object* limb = rest_[i].limb.get();
        if (!limb) continue;
        // Set from the recorded rest each time, never added to the current placement, so offsets
        // do not pile up over the frames.
        limb->setLocalRotation(rest_[i].rotation * Quat::euler(o.turn[i]));
        limb->setLocalPosition(rest_[i].position + o.shift[i]);
    }
    // The lift goes on top of wherever the rig's object stands now, so a rig on
    // an object that something else moves keeps that movement.
    if (o.lift != last_.lift) {
        Object& own = object();
        // Only the change is added: going from a lift of 0.03 to 0.05 raises the object by 0.02.
        own.setLocalPosition(own.localPosition() + Vec3{0, o.lift - last_.lift, 0});
    }
    // Must come after the lift, which needs the previous offsets for its difference.
    last_ = o;
}

}  // namespace engine
