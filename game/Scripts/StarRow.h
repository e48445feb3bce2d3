// A row of star shapes: the stars a level has won, drawn filled, the rest as
// outlines, so the count reads by shape and not by colour. On a level tile it
// shows the level's kept best, and only while the tile shows its unlocked
// mark (a locked level has its lock instead); on the complete panel it shows
// the stars of the win just made, and nothing after a race. While it shows
// none, every child of its object hides (a backing plate with the stars). It
// writes no key.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/image.h"

class StarRow : public engine::Behaviour {
    ENGINE_COMPONENT(StarRow)
public:
    StarRow() = default;

    std::vector<engine::Ref<engine::Image>> stars;  // left to right
    // Whose stars: a level index for its kept best; -1 for the win of this
    // gameplay session.
    int level = -1;
    // The stars show only while this is on screen; empty: always.
    engine::Ref<engine::Object> shownWith;
    engine::Color wonColor{1.0f, 0.757f, 0.027f, 1};
    engine::Color emptyColor{1, 1, 1, 0.85f};
    // What the row draws now: the filled stars, or -1 while it shows none.
    // Kept for the driver's inspect and for tests.
    int shown = -1;

    void onEnable() override;
    void onFrame() override;

private:
    int wanted() const;
    void apply();

    bool drawn_ = false;
};
