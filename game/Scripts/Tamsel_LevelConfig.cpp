/*
 * Puts a level's babies in place at the start and, on a loss, shows where the unfound ones were
 * hiding. OnStart moves each wandering baby to its spawn point and then activates it; onFrame
 * watches the session's fail panel and runs the reveal one time, latched by lostShown_. The reveal
 * reaches a hiding place through the hidden baby's parent object, so a baby parented elsewhere is
 * passed over.
 */
#include "Scripts/Tamsel_LevelConfig.h"

#include <string>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_HidingPlace.h"
#include "engine/log.h"
#include "engine/runtime.h"

void BabyAiData::describe(engine::FieldList<BabyAiData>& f) {
    f.field("babyAi", &BabyAiData::babyAi);
    f.field("spawnPos", &BabyAiData::spawnPos);
    f.field("babyWinPos", &BabyAiData::babyWinPos);
    f.field("destPoint", &BabyAiData::destPoint);
    f.field("hiddenBaby", &BabyAiData::hiddenBaby);
    f.field("babyWinCam", &BabyAiData::babyWinCam);
    f.field("hideIndex", &BabyAiData::hideIndex);
}

ENGINE_REGISTER(Tamsel_LevelConfig, engine::Behaviour) {
    c.field("movePoints", &Tamsel_LevelConfig::movePoints);
    c.field("babyAiData", &Tamsel_LevelConfig::babyAiData);
    c.field("lostView", &Tamsel_LevelConfig::lostView);
    c.op("OnStart", &Tamsel_LevelConfig::OnStart);
}

void Tamsel_LevelConfig::OnStart() {
    for (std::size_t i = 0; i < babyAiData.size(); ++i) {
        BabyAiData& baby = babyAiData[i];
        // The baby keeps its own facing; only where it stands comes from the marker.
        baby.babyAi->setPosition(baby.spawnPos->position());
        // Activated after the move, so the baby is already at its spawn point when it wakes.
        baby.babyAi->setActive(true);
        engine::log::line("babyAi" + std::to_string(i));
    }
    engine::log::line("OnStart");
}

void Tamsel_LevelConfig::onFrame() {
    if (lostShown_ || !lostView || !engine::Runtime::current().shown()) return;
    Tamsel_GameplayManager* session = Tamsel_GameplayManager::Instance.get();
    if (!session || !session->gameplayPanels.FailPanel || !session->gameplayPanels.FailPanel->activeInHierarchy()) return;
    // The fail panel of this level's session, not of a lost race (which hides the house).
    const Essentials& e = session->essentials;
    // Compared by address: the session must be running this very level.
    if (!e.Environment || !e.Environment->activeInHierarchy() || &session->levelConfig() != this) return;
    // Latched before the work, so later frames return at the first test.
    lostShown_ = true;
    lostView->setActive(true);
    for (const BabyAiData& baby : babyAiData) {
        engine::Object* in = baby.hiddenBaby ? baby.hiddenBaby->parent() : nullptr;
        Tamsel_HidingPlace* place = in ? in->get<Tamsel_HidingPlace>() : nullptr;
        // A searched place is already open, and without babyWinPos there is no spot to stand the
        // baby on.
        if (place && !place->searched && baby.babyWinPos)
            place->showWhereTheBabyWas(*baby.hiddenBaby, baby.babyWinPos->position(), *lostView);
    }
}
