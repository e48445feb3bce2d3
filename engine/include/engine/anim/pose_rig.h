// A procedural poser for a figure built from shapes: it turns and lifts the
// figure's limb objects (pivots at the joints, each with its shapes as children)
// so that the character shows what its animation state says, without any
// keyframes.
//
// What to show is read every frame, after the animation controllers have
// advanced, from the nearest ActionPlayer and AnimationController on the rig's
// own object or its ancestors:
//   1. the action player's current action, when it names a pose ("Happy", "Sad");
//   2. else the controller's state, when it names a pose ("Idle", "Run", "End");
//   3. else the first of its bools that is true, or trigger that is set, and
//      names a pose ("isWalking");
//   4. else, with a controller whose state names nothing, no pose at all: the
//      limbs go back to where the scene file put them;
//   5. with nothing to read, idle.
// A rig that stands idle while something moves it (a path mover, the player's
// walking) walks or runs on the spot of its feet, its stride matched to the
// ground it covers, so a character never slides about standing still.
//
// Names map onto poses through a built-in table (see poseFor) that the scene can
// extend or override with "poses": [{ "name": "Crawl", "pose": "walk" }].
// Poses: idle, walk, run, climb, hang, jump (a jumping cheer), cheer (arms up,
// pumping), slump (shoulders down, bent over), headDown (head down, hands to the
// face), peek (hands over the eyes), none.
//
// Cycles follow the controller's normalized time, so a state played faster (a
// race's tap speed) swings faster; the rest run on game time and stand still at
// time scale 0. A change of pose blends over `blendSeconds`.
//
// The rig only writes local rotations and positions of its limbs and the lift of
// its own object. It reads the controller and the action player and never
// changes them, so the game's states, events and timing are the same with or
// without it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class AnimationController;
class ActionPlayer;
class PoseSystem;

enum class Pose : std::uint8_t { None, Idle, Walk, Run, Climb, Hang, Jump, Cheer, Slump, HeadDown, Peek };

// "idle", "walk", ... as scene files write them.
const char* poseName(Pose pose);
// The pose a scene file names; false for a word that is no pose.
bool parsePose(std::string_view word, Pose& out);

struct PoseName {
    std::string name;  // a state, bool, trigger or action name
    std::string pose;  // one of the pose words above
    static void describe(FieldList<PoseName>& f);
};

class PoseRig final : public Behaviour {
    ENGINE_COMPONENT(PoseRig)
public:
    PoseRig() = default;

    // ---- scene fields
    // The limbs, each a pivot at its joint. Any may be left out.
    Ref<Object> body;  // the torso at the hips: leans, twists and bobs
    Ref<Object> head;  // at the neck
    Ref<Object> armLeft, armRight;  // at the shoulders, hanging down (-Y)
    Ref<Object> legLeft, legRight;  // at the hips, hanging down (-Y)
    std::vector<PoseName> poses;  // names added to or overriding the built-in table
    float blendSeconds = 0.15f;
    float strideLength = 0.9f;  // ground covered by one walk cycle, world units
    float runAbove = 2.6f;      // ground speed (units/s) from which a moved rig runs
    bool walkWhenMoved = true;

    // ---- what it shows
    Pose pose() const { return pose_; }
    // The pose for a name: the scene's table first, then the built-in one;
    // Pose::None for a name neither knows.
    Pose poseFor(std::string_view name) const;

    // One frame of posing; the pose system calls it after the controllers advanced.
    void update(float dt);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class PoseSystem;

    enum Limb : std::uint8_t { kBody, kHead, kArmL, kArmR, kLegL, kLegR, kLimbs };
    struct Offsets {
        Vec3 turn[kLimbs] = {};  // euler degrees on top of the rest rotation
        Vec3 shift[kLimbs] = {};  // on top of the rest position
        float lift = 0;           // the rig's own object, up
    };
    struct Rest {
        Ref<Object> limb;
        Vec3 position{};
        Quat rotation{};
    };

    Pose resolve(float dt);
    void sample(Pose pose, double phase, double seconds, Offsets& out) const;
    void apply(const Offsets& o);
    void findSources();

    std::vector<std::pair<std::string, Pose>> table_;
    Rest rest_[kLimbs];
    Ref<AnimationController> controller_;
    Ref<ActionPlayer> actions_;
    bool sourcesFound_ = false;

    Pose pose_ = Pose::None;
    Pose shown_ = Pose::None;  // the pose being blended towards
    Offsets from_;             // what was shown when the pose changed
    Offsets last_;             // what was applied last
    float blend_ = 1;          // 0..1 of the way from from_ to the pose
    double seconds_ = 0;       // game time in the pose
    double stride_ = 0;        // walk cycles covered while being moved
    bool moved_ = false;
    bool hasLast_ = false;     // a previous position to measure movement from
    Vec3 lastPosition_{};
    bool atRest_ = true;       // nothing written since the limbs were at rest
    std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace engine
