#include "Scripts/Tamsel_Setting.h"

#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services/device.h"

ENGINE_REGISTER(Tamsel_Setting, engine::Behaviour) {
    c.field("btns", &Tamsel_Setting::btns);
    c.op("SetQuality", &Tamsel_Setting::SetQuality);
}

namespace {

engine::Object& overlay(const engine::Ref<engine::Object>& button) {
    engine::Object* o = button->child(0);
    if (!o) throw std::runtime_error("quality button " + button->path() + " has no overlay child");
    return *o;
}

}  // namespace

void Tamsel_Setting::onStart() {
    int level = engine::Runtime::current().device().qualityLevel();
    for (const auto& b : btns) overlay(b).setActive(true);
    engine::log::line(std::to_string(level));
    mark(level);
}

void Tamsel_Setting::SetQuality(int index) {
    engine::Device& device = engine::Runtime::current().device();
    device.setQualityLevel(index);
    for (const auto& b : btns) overlay(b).setActive(true);
    // The level in force, which the device keeps within its presets: a button
    // passing a level the device does not have marks what the player now gets.
    mark(device.qualityLevel());
}

void Tamsel_Setting::mark(int level) {
    // Level 0, and levels past the last button, have no button to mark.
    if (level >= 1 && static_cast<std::size_t>(level) <= btns.size()) overlay(btns[level - 1]).setActive(false);
}
