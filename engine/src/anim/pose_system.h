// Poses every live PoseRig once a frame, right after the animation controllers
// have advanced, so a state switched or a bool set this frame shows this frame.
// Only while the frames are shown (Runtime::shown): headless runs pose nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime.h"

namespace engine {

class PoseRig;

class PoseSystem final : public System {
public:
    explicit PoseSystem(Runtime& runtime);

    void update();
    std::size_t count() const { return live_; }

    std::uint32_t add(PoseRig& rig);
    void remove(std::uint32_t slot);

private:
    Runtime& runtime_;
    // A removed rig leaves a hole until the end of the update; holes are closed
    // there, so slots stay put while the list is walked.
    std::vector<PoseRig*> rigs_;
    std::size_t live_ = 0;
    bool updating_ = false;
};

}  // namespace engine
