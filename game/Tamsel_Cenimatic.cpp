/*
 * Ends the intro early in exchange for a rewarded ad. SkipCenimatic requests the ad and Skip runs
 * from its callback, switching off the intro's views before it starts the session.
 */
#include "Tamsel_Cenimatic.h"

#include "Ads/AdManager.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "engine/object.h"

ENGINE_REGISTER(Tamsel_Cenimatic, engine::Behaviour) { c.op("SkipCenimatic", &Tamsel_Cenimatic::SkipCenimatic); }

void Tamsel_Cenimatic::SkipCenimatic() {
    // Held weakly because the callback may come after this object is gone; it then does nothing.
    engine::Ref<Tamsel_Cenimatic> self(this);
    AdManager::Instance->Applovin_Show_Rewarded_Ad([self] {
        if (Tamsel_Cenimatic* skip = self.get()) skip->Skip();
    });
}

void Tamsel_Cenimatic::Skip() {
    object().setActive(false);
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    Essentials& e = session.essentials;
    e.cctv->setActive(false);
    if (engine::Object* view = e.cctv->child(0)) view->setActive(false);
    // A level without an entry in babyCamera has no camera to switch off, so the index is checked
    // first.
    if (e.SelectedLevel >= 0 && e.SelectedLevel < static_cast<int>(e.babyCamera.size()))
        e.babyCamera[e.SelectedLevel]->setActive(false);
    e.Playercamera->setActive(false);
    session.gameplayPanels.controlPanel->setActive(false);
    e.gamePlayCutscene->setActive(false);
    // Last, so that nothing above can switch off what OnStart turns on.
    session.OnStart();
}
