// One hide-and-seek level: its waypoints and, for each baby, where it starts,
// the route it walks in the intro, where it hides and how it is revealed.
#pragma once

#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

struct BabyAiData {
    engine::Ref<engine::Object> babyAi;      // the wandering baby (its Tamsel_BabyAi id is this entry's index)
    engine::Ref<engine::Object> spawnPos;    // position only
    engine::Ref<engine::Object> babyWinPos;  // where the hidden baby jumps to when found
    std::vector<int> destPoint;              // the route, as indices into movePoints
    engine::Ref<engine::Object> hiddenBaby;  // the baby in its hiding place; animation trigger "win"
    engine::Ref<engine::Object> babyWinCam;  // may be empty
    int hideIndex = 0;                       // number of the hiding place it hides in

    static void describe(engine::FieldList<BabyAiData>& f);
};

class Tamsel_LevelConfig : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_LevelConfig)
public:
    Tamsel_LevelConfig() = default;

    std::vector<engine::Ref<engine::Object>> movePoints;
    std::vector<BabyAiData> babyAiData;
    // Picture only: a camera over the house, shown with the fail panel once the
    // level is lost for good, with every unfound baby out in front of its
    // opened place under its marker. May be empty.
    engine::Ref<engine::Object> lostView;

    // Places and wakes the level's wandering babies (not the manager's OnStart).
    void OnStart();

    void onFrame() override;

private:
    bool lostShown_ = false;
};
