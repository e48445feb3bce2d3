/*
 * On start, hides every variant and then shows the one at the session's selected index, so exactly
 * that one is left on; an index outside the list throws.
 */
#include "Scripts/Tamsel_CharacterEnabler.h"

#include "Scripts/Tamsel_GameplayManager.h"

std::function<void(engine::AnimationController*)> Tamsel_CharacterEnabler::handAnimation;

ENGINE_REGISTER(Tamsel_CharacterEnabler, engine::Behaviour) {
    c.field("characters", &Tamsel_CharacterEnabler::characters);
    c.field("anim", &Tamsel_CharacterEnabler::anim);
}

void Tamsel_CharacterEnabler::onStart() {
    for (auto& c : characters) c->setActive(false);
    engine::Object& shown = *characters.at(
        static_cast<std::size_t>(Tamsel_GameplayManager::Instance->essentials.SelectedChacrter));
    shown.setActive(true);
    // Skipped when no receiver is installed.
    if (!anim && handAnimation) handAnimation(shown.get<engine::AnimationController>());
}
