#include "Scripts/Popup.h"

#include <algorithm>

#include "engine/anim/motion_comfort.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/ui/rect_layout.h"

ENGINE_REGISTER(Popup, engine::Behaviour) {
    c.field("seconds", &Popup::seconds);
    c.field("popSeconds", &Popup::popSeconds);
    c.field("startScale", &Popup::startScale);
    c.field("overshoot", &Popup::overshoot);
    c.field("rise", &Popup::rise);
    c.op("Show", &Popup::Show);
}

void Popup::Show() {
    if (object().activeSelf()) {
        age_ = 0;
        pose();
    } else {
        object().setActive(true);
    }
}

void Popup::onEnable() {
    if (!haveBase_) {
        auto* layout = object().get<engine::RectLayout>();
        baseOffset_ = layout ? layout->offset : engine::Vec2{0, 0};
        basePosition_ = object().localPosition();
        haveBase_ = true;
    }
    age_ = 0;
    pose();
}

void Popup::onFrame() {
    age_ += engine::time::delta();
    pose();
    if (seconds > 0 && age_ >= seconds) object().setActive(false);
}

void Popup::onDisable() {
    // Left at its true size and place, for whoever shows it next.
    object().setLocalScale(engine::Vec3::one());
    if (!haveBase_) return;
    if (auto* layout = object().get<engine::RectLayout>()) layout->offset = baseOffset_;
    else object().setLocalPosition(basePosition_);
}

void Popup::pose() {
    float s = 1;
    // With reduced motion the pop is over quickly and nothing drifts.
    const bool calm = engine::reducedMotion();
    const float pop = popSeconds * (calm ? engine::MotionComfort::kReducedTweenScale : 1.0f);
    if (pop > 0 && age_ < pop) {
        // Up past the size in the first two thirds, back to it in the last third.
        const float t = age_ / pop;
        s = t < 2.0f / 3 ? startScale + (overshoot - startScale) * (t * 1.5f)
                         : overshoot + (1 - overshoot) * ((t - 2.0f / 3) * 3);
    }
    object().setLocalScale({s, s, 1});
    if (rise != 0 && seconds > 0 && haveBase_ && !calm) {
        const float p = std::clamp(age_ / seconds, 0.0f, 1.0f);
        // Screen widgets rise in reference units (y runs down), world labels in world units.
        if (auto* layout = object().get<engine::RectLayout>()) layout->offset = {baseOffset_.x, baseOffset_.y - rise * p};
        else object().setLocalPosition(basePosition_ + engine::Vec3{0, rise * p, 0});
    }
}
