// The main menu's count of every level's kept best stars, out of all there
// are to win ("7/30"). It follows the store, so it is right after a level is
// won and after a restart alike. It writes no key.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/pref_store.h"
#include "engine/ui/text.h"

class StarTotal : public engine::Behaviour {
    ENGINE_COMPONENT(StarTotal)
public:
    StarTotal() = default;

    engine::Ref<engine::Text> label;
    // How many levels there are; 0 counts the main menu's level list.
    int levelCount = 0;

    void onEnable() override;
    void onFrame() override;

private:
    int levels() const;
    void apply();

    // The store as last counted: the total is worked out again only when it changed.
    const engine::PrefStore* countedStore_ = nullptr;
    std::uint64_t countedChanges_ = 0;
    int countedLevels_ = -1;
};
