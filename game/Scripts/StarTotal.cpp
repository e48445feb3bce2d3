/*
 * Keeps a label reading the stars won out of the stars possible. It checks every frame but
 * recounts only when the store object, its change counter or the number of levels differs from the
 * last count.
 */
#include "Scripts/StarTotal.h"

#include "Scripts/LevelStars.h"
#include "Scripts/Tamsel_MainMenuManager.h"
#include "engine/runtime.h"

ENGINE_REGISTER(StarTotal, engine::Behaviour) {
    c.field("label", &StarTotal::label);
    c.field("levelCount", &StarTotal::levelCount);
}

void StarTotal::onEnable() {
    // The store's address is never null, so this forces a fresh count on enabling even if nothing
    // has changed.
    countedStore_ = nullptr;
    apply();
}

void StarTotal::onFrame() { apply(); }

int StarTotal::levels() const {
    if (levelCount > 0) return levelCount;
    const Tamsel_MainMenuManager* menu = Tamsel_MainMenuManager::Instance.get();
    return menu ? static_cast<int>(menu->levelSelectionData.Levels.size()) : 0;
}

void StarTotal::apply() {
    const int count = levels();
    const engine::PrefStore& store = engine::Runtime::current().prefs();
    if (&store == countedStore_ && store.changes() == countedChanges_ && count == countedLevels_) return;
    // All three are remembered before the label is touched, so a missing label does not cause a
    // recount every frame.
    countedStore_ = &store;
    countedChanges_ = store.changes();
    countedLevels_ = count;
    const std::string text = std::to_string(stars::total(count)) + "/" + std::to_string(count * stars::kPerLevel);
    if (label && label->text != text) label->text = text;
}
