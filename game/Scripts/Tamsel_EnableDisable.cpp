#include "Scripts/Tamsel_EnableDisable.h"

#include "Scripts/GameplayUseButton.h"

ENGINE_REGISTER(Tamsel_EnableDisable, engine::Behaviour) {
    c.field("enableEvent", &Tamsel_EnableDisable::enableEvent);
    c.field("disableEvent", &Tamsel_EnableDisable::disableEvent);
}

void Tamsel_EnableDisable::onEnable() { enableEvent.invoke(); }

void Tamsel_EnableDisable::onDisable() {
    disableEvent.invoke();
    // While the scene unloads the button may already be gone: leave it be.
    if (engine::Object* button = gameplay::UseButton()) button->setActive(false);
}
