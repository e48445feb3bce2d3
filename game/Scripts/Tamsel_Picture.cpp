/*
 * Hides every picture, then shows the one at index SelectedLevel; at() throws if the list has no
 * such entry.
 */
#include "Scripts/Tamsel_Picture.h"

#include "Scripts/Tamsel_GameplayManager.h"

ENGINE_REGISTER(Tamsel_Picture, engine::Behaviour) { c.field("picture", &Tamsel_Picture::picture); }

void Tamsel_Picture::onStart() {
    for (auto& p : picture) p->setActive(false);
    picture.at(static_cast<std::size_t>(Tamsel_GameplayManager::Instance->essentials.SelectedLevel))->setActive(true);
}
