// A hiding place the player can search once: while the player stands near it
// and it is unsearched, the Search button shows, and its marker bobs above it
// turned to the camera (drawn frames only); a search opens its door or lid
// with a puff and makes the session's calls for one guess.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"

class Tamsel_HidingPlace : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_HidingPlace)
public:
    Tamsel_HidingPlace() = default;

    // The place the player stands by now, if any: what the Search button searches.
    static engine::Ref<Tamsel_HidingPlace> nearby;

    int babyEntry = -1;                        // entry of the level's baby list hidden here; -1 none
    engine::Ref<engine::Object> door;          // turns open when searched; the puff comes from it
    engine::Vec3 openRotation{0, -100, 0};     // the door's local rotation once open, degrees
    float reach = 1.5f;                        // how near the player must stand
    engine::Ref<engine::Object> player;        // the rig
    engine::Ref<engine::Object> searchButton;  // the shared Search button
    bool searched = false;
    engine::Ref<engine::Object> marker;        // picture only: the sign shown with the Search button; may be empty
    engine::Ref<engine::Object> viewer;        // picture only: the camera the marker turns to

    void onStart() override;
    void onFrame() override;
    void onDisable() override;

    void Search();
    // Picture only, once the level is lost: the place opens, its baby stands
    // at `standAt` turned to `view`, and the marker, bigger, stays over it.
    void showWhereTheBabyWas(engine::Object& baby, engine::Vec3 standAt, engine::Object& view);

private:
    void setNearby(bool near);
    void showMarker(bool near);

    engine::Vec3 markerBase_{};  // the marker's place above the furniture, before it bobs
    bool revealed_ = false;      // showing where its baby was
};
