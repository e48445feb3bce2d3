// The hint of a hide-and-seek level: for a rewarded ad, the security camera's
// intro plays again while the player is seeking. Replay figures, objects of
// their own made from `figure`, walk each baby's route from its start through
// the level's move points and vanish in a puff at every stop, as the babies
// did, seen through the camera overlay and the level's intro camera. Nothing
// of the session changes: no baby, hiding place, counter or turn is touched,
// the player stays where they stood (their walking is held meanwhile), and
// when the figures have hidden, or the close button is pressed, every object
// the replay showed or hid is put back as it was and the figures are gone.
//
// The in-play buttons' panel stays on (showing it again would count as a new
// play); its children hide instead. Babies of the real intro still walking
// after a skipped intro are kept out of the picture while the replay runs.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/camera_view.h"
#include "engine/routine.h"
#include "engine/template.h"

class Tamsel_PlayerMovement;

class IntroReplay : public engine::Behaviour {
    ENGINE_COMPONENT(IntroReplay)
public:
    IntroReplay() = default;

    engine::Template figure;             // one per baby of the level
    engine::Ref<engine::Object> panel;   // shown while the replay runs: its label and close button
    engine::Ref<engine::Object> hud;     // the in-play buttons' panel, whose children hide meanwhile
    float stopSeconds = 1.5f;            // each stop on a route, the first one included
    float endSeconds = 1.0f;             // after the last figure has hidden, before play goes on
    float legSeconds = 30;               // a figure not at its next point by then is put there
    // Session state, for the driver's inspect and for tests.
    bool replaying = false;
    int replays = 0;  // replays started this session

    void onFrame() override;

    // The hint button: with a rewarded ad ready, shows it and replays the
    // intro once it has been watched to its reward; with none, the "NoVideo"
    // popup. Does nothing outside seeking.
    void WatchAgain();
    // The close button, and the replay's own end: play goes on where it was.
    void EndReplay();

    // Seeking, and no replay running: when the hint may be asked for.
    bool seeking() const;

private:
    struct Figure {
        engine::Ref<engine::Object> object;
        bool done = false;
    };
    struct Kept {
        engine::Ref<engine::Object> object;
        bool active = false;
    };

    void begin();
    void keep(engine::Object* object, bool active);
    engine::Routine walk(std::size_t index, std::vector<engine::Vec3> route);
    engine::Routine watch();

    std::vector<Figure> figures_;
    std::vector<Kept> kept_;  // put back in reverse order
    engine::Ref<engine::Object> cctv_;
    engine::Ref<engine::CameraView> camera_;
    int cameraPriority_ = 0;
    engine::Ref<Tamsel_PlayerMovement> walking_;
    bool walkingWas_ = true;
    bool finished_ = false;
};
