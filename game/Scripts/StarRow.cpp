#include "Scripts/StarRow.h"

#include "Scripts/LevelStars.h"
#include "Scripts/Tamsel_GameplayManager.h"

ENGINE_REGISTER(StarRow, engine::Behaviour) {
    c.field("stars", &StarRow::stars);
    c.field("level", &StarRow::level);
    c.field("shownWith", &StarRow::shownWith);
    c.field("wonColor", &StarRow::wonColor);
    c.field("emptyColor", &StarRow::emptyColor);
    c.field("shown", &StarRow::shown);
}

// At once on enabling as well, so a panel never shows last session's row for a frame.
void StarRow::onEnable() { apply(); }

void StarRow::onFrame() { apply(); }

int StarRow::wanted() const {
    if (shownWith && !shownWith->activeInHierarchy()) return -1;
    if (level >= 0) return stars::best(level);
    const Tamsel_GameplayManager* session = Tamsel_GameplayManager::Instance.get();
    const int won = session ? session->starsWon : 0;
    return won > 0 ? won : -1;
}

void StarRow::apply() {
    const int now = wanted();
    // The first time whatever the scene file left, then only on a change.
    if (drawn_ && now == shown) return;
    drawn_ = true;
    shown = now;
    // A row with nothing to show hides whole, its backing plate too.
    engine::Object& row = object();
    for (std::size_t i = 0; i < row.childCount(); ++i) row.child(i)->setActive(now >= 0);
    for (std::size_t i = 0; i < stars.size(); ++i) {
        engine::Image* star = stars[i].get();
        if (!star) continue;
        star->object().setActive(now >= 0);
        const bool filled = static_cast<int>(i) < now;
        star->icon = filled ? engine::Icon::Star : engine::Icon::StarOutline;
        star->color = filled ? wonColor : emptyColor;
    }
}
