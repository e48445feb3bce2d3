#include "Scripts/Tamsel_LevelConfig.h"

#include <string>

#include "engine/log.h"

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
    c.op("OnStart", &Tamsel_LevelConfig::OnStart);
}

void Tamsel_LevelConfig::OnStart() {
    for (std::size_t i = 0; i < babyAiData.size(); ++i) {
        BabyAiData& baby = babyAiData[i];
        // The baby keeps its own facing; only where it stands comes from the marker.
        baby.babyAi->setPosition(baby.spawnPos->position());
        baby.babyAi->setActive(true);
        engine::log::line("babyAi" + std::to_string(i));
    }
    engine::log::line("OnStart");
}
