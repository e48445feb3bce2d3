#include "Scripts/OnEnableDisable.h"

ENGINE_REGISTER(OnEnableDisable, engine::Behaviour) {
    c.field("enableWait", &OnEnableDisable::enableWait);
    c.field("enableEvent", &OnEnableDisable::enableEvent);
    c.field("disableEvent", &OnEnableDisable::disableEvent);
    c.routine("WaitEnable", &OnEnableDisable::WaitEnable);
}

void OnEnableDisable::onEnable() {
    if (enableWait != 0) startRoutine("WaitEnable");
    else if (!enableEvent.empty()) enableEvent.invoke();
}

void OnEnableDisable::onDisable() {
    // A wait belongs to the enabling that started it. Deactivating the object
    // ends it anyway; disabling only this behaviour must end it too, or the
    // enable event would fire on a disabled object (and twice after re-enabling).
    stopRoutine("WaitEnable");
    if (!disableEvent.empty()) disableEvent.invoke();
}

engine::Routine OnEnableDisable::WaitEnable() {
    co_await engine::waitSeconds(enableWait);
    if (!enableEvent.empty()) enableEvent.invoke();
}
