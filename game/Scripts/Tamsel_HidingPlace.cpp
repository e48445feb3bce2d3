/*
 * Runs one searchable hiding place. Each frame it measures the player's distance and from that
 * sets the marker and the search button. Search uses the place up, opens its door and passes its
 * numbers to the session, which judges the guess. All places share the static nearby, and only the
 * one it names may switch the button off. A reveal through showWhereTheBabyWas sets revealed_,
 * which keeps the marker lit at any distance.
 */
#include "Scripts/Tamsel_HidingPlace.h"

#include <cmath>
#include <stdexcept>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_HidePlaceID.h"
#include "engine/anim/animation_controller.h"
#include "engine/anim/motion_comfort.h"
#include "engine/runtime.h"
#include "engine/time.h"

engine::Ref<Tamsel_HidingPlace> Tamsel_HidingPlace::nearby;

ENGINE_REGISTER(Tamsel_HidingPlace, engine::Behaviour) {
    c.field("babyEntry", &Tamsel_HidingPlace::babyEntry);
    c.field("door", &Tamsel_HidingPlace::door);
    c.field("openRotation", &Tamsel_HidingPlace::openRotation);
    c.field("reach", &Tamsel_HidingPlace::reach);
    c.field("player", &Tamsel_HidingPlace::player);
    c.field("searchButton", &Tamsel_HidingPlace::searchButton);
    c.field("searched", &Tamsel_HidingPlace::searched);
    c.field("marker", &Tamsel_HidingPlace::marker);
    c.field("viewer", &Tamsel_HidingPlace::viewer);
    c.op("Search", &Tamsel_HidingPlace::Search);
}

void Tamsel_HidingPlace::onStart() {
    if (engine::Object* m = marker.get()) markerBase_ = m->localPosition();
}

void Tamsel_HidingPlace::onFrame() {
    engine::Object* rig = player.get();
    bool near = false;
    if (!searched && rig && rig->activeInHierarchy()) {
        const engine::Vec3 d = rig->position() - object().position();
        // Compares squares and ignores height: with a reach of 2, an offset of x 1, z 1 gives 2 <=
        // 4 and is near on any floor.
        near = d.x * d.x + d.z * d.z <= reach * reach;
    }
    setNearby(near);
    showMarker(near || revealed_);
}

void Tamsel_HidingPlace::onDisable() {
    setNearby(false);
    showMarker(false);
}

void Tamsel_HidingPlace::showMarker(bool near) {
    engine::Object* m = marker.get();
    if (!m || !engine::Runtime::current().shown()) return;
    if (m->activeSelf() != near) m->setActive(near);
    if (!near) return;
    // A slow bob catches the eye where a colour alone would not; with reduced
    // motion the marker's own shape (a magnifier over an arrow) does it alone.
    const float bob =
        engine::reducedMotion() ? 0.0f : 0.08f * static_cast<float>(std::sin(engine::time::sinceBoot() * 4.0));
    // Only the height of the marker's starting position is used; it is centred over the place.
    const engine::Vec3 at = object().position() + engine::Vec3{0, markerBase_.y + bob, 0};
    m->setPosition(at);
    if (engine::Object* eye = viewer.get()) {
        const engine::Vec3 d = eye->position() - at;
        const float across = std::sqrt(d.x * d.x + d.z * d.z);
        // With the viewer straight overhead there is no heading, so the last rotation stays.
        if (across > 1e-4f)
            m->setEulerAngles({-std::atan2(d.y, across) / engine::kDegToRad, std::atan2(d.x, d.z) / engine::kDegToRad, 0});
    }
}

void Tamsel_HidingPlace::setNearby(bool near) {
    if (near) {
        // The latest place to report takes over, so one left behind no longer matches and cannot
        // hide the button.
        nearby = this;
        if (engine::Object* b = searchButton.get()) b->setActive(true);
    } else if (nearby.get() == this) {
        nearby = nullptr;
        if (engine::Object* b = searchButton.get()) b->setActive(false);
    }
}

void Tamsel_HidingPlace::showWhereTheBabyWas(engine::Object& baby, engine::Vec3 standAt, engine::Object& view) {
    if (!engine::Runtime::current().shown()) return;
    revealed_ = true;
    viewer = &view;
    if (engine::Object* d = door.get()) d->setLocalEulerAngles(openRotation);
    // Multiplies the current scale, so a second call would enlarge it 4.84 times.
    if (engine::Object* m = marker.get()) m->setLocalScale(m->localScale() * 2.2f);
    baby.setPosition(standAt);
    const engine::Vec3 d = view.position() - standAt;
    baby.setEulerAngles({0, std::atan2(d.x, d.z) / engine::kDegToRad, 0});
    if (auto* anim = baby.get<engine::AnimationController>()) anim->setTrigger("win");
}

void Tamsel_HidingPlace::Search() {
    // A searched place stays open and counts no second guess.
    if (searched) return;
    // Checked before searched is set, so a place without a number is not used up.
    const Tamsel_HidePlaceID* number = object().get<Tamsel_HidePlaceID>();
    if (!number) throw std::logic_error("a hiding place needs its Tamsel_HidePlaceID number");
    searched = true;
    setNearby(false);
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    if (engine::Object* d = door.get()) {
        d->setLocalEulerAngles(openRotation);
        session.DoorOpenParticle(d);
    }
    // Both indices must be set before LevelCompCheck, which reads them.
    session.SetHideIndex(number->id);
    // A negative babyEntry means no baby here and leaves the session's index untouched.
    if (babyEntry >= 0) session.SetHiddnBabyIndex(babyEntry);
    session.LevelCompCheck();
}
