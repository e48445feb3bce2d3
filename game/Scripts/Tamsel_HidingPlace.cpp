#include "Scripts/Tamsel_HidingPlace.h"

#include <stdexcept>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_HidePlaceID.h"

engine::Ref<Tamsel_HidingPlace> Tamsel_HidingPlace::nearby;

ENGINE_REGISTER(Tamsel_HidingPlace, engine::Behaviour) {
    c.field("babyEntry", &Tamsel_HidingPlace::babyEntry);
    c.field("door", &Tamsel_HidingPlace::door);
    c.field("openRotation", &Tamsel_HidingPlace::openRotation);
    c.field("reach", &Tamsel_HidingPlace::reach);
    c.field("player", &Tamsel_HidingPlace::player);
    c.field("searchButton", &Tamsel_HidingPlace::searchButton);
    c.field("searched", &Tamsel_HidingPlace::searched);
    c.op("Search", &Tamsel_HidingPlace::Search);
}

void Tamsel_HidingPlace::onFrame() {
    engine::Object* rig = player.get();
    bool near = false;
    if (!searched && rig && rig->activeInHierarchy()) {
        const engine::Vec3 d = rig->position() - object().position();
        near = d.x * d.x + d.z * d.z <= reach * reach;
    }
    setNearby(near);
}

void Tamsel_HidingPlace::onDisable() { setNearby(false); }

void Tamsel_HidingPlace::setNearby(bool near) {
    if (near) {
        nearby = this;
        if (engine::Object* b = searchButton.get()) b->setActive(true);
    } else if (nearby.get() == this) {
        nearby = nullptr;
        if (engine::Object* b = searchButton.get()) b->setActive(false);
    }
}

void Tamsel_HidingPlace::Search() {
    // A searched place stays open and counts no second guess.
    if (searched) return;
    const Tamsel_HidePlaceID* number = object().get<Tamsel_HidePlaceID>();
    if (!number) throw std::logic_error("a hiding place needs its Tamsel_HidePlaceID number");
    searched = true;
    setNearby(false);
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    if (engine::Object* d = door.get()) {
        d->setLocalEulerAngles(openRotation);
        session.DoorOpenParticle(d);
    }
    session.SetHideIndex(number->id);
    if (babyEntry >= 0) session.SetHiddnBabyIndex(babyEntry);
    session.LevelCompCheck();
}
