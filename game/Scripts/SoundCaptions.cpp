/*
 * Turns new plays of the sound manager's sources into a caption line. Each frame compares the
 * sources' play counts with the last ones seen; a change goes through show, which restarts the
 * caption's age, and the rest of the frame step ages, fades and finally hides the line. Baby
 * sounds also get a direction, worked out from the active camera and the nearest active baby.
 */
#include "Scripts/SoundCaptions.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Scripts/ComfortSettings.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/render/camera_view.h"
#include "engine/render/render_world.h"
#include "engine/runtime.h"

ENGINE_REGISTER(SoundCaptions, engine::Behaviour) {
    c.field("line", &SoundCaptions::line);
    c.field("laughing", &SoundCaptions::laughing);
    c.field("crying", &SoundCaptions::crying);
    c.field("levelComplete", &SoundCaptions::levelComplete);
    c.field("levelFailed", &SoundCaptions::levelFailed);
    c.field("seconds", &SoundCaptions::seconds);
    c.field("fadeSeconds", &SoundCaptions::fadeSeconds);
    c.field("shown", &SoundCaptions::shown);
    c.field("count", &SoundCaptions::count);
}

namespace {

// A source's plays since the last look: true when it was started again.
bool startedAgain(const engine::Ref<engine::SoundSource>& source, std::uint64_t& seen) {
    const engine::SoundSource* s = source.get();
    if (!s) return false;
    const std::uint64_t now = s->playCount();
    const bool again = now != seen;
    seen = now;
    return again && s->isPlaying();
}

bool isBaby(const engine::Object& o) { return o.compareTag("Baby") || o.name() == "Baby"; }

}  // namespace

// Only the part of the offset in the plane of forward and right counts, so a point straight above
// the eye gives "". The angle is 0 ahead and positive to the right: 1 across and 1 along is 45
// degrees, "right"; -1 across and 1 along is -45, "left"; 0.5 across and -1 along is about 153,
// "behind".
std::string SoundCaptions::sideOf(engine::Vec3 eye, engine::Vec3 forward, engine::Vec3 right, engine::Vec3 at) {
    const engine::Vec3 to = at - eye;
    const float across = engine::dot(to, right);
    const float along = engine::dot(to, forward);
    if (across * across + along * along < 0.25f * 0.25f) return "";
    // A quarter each way of straight ahead reads as ahead, and so behind.
    const float degrees = std::atan2(across, along) / engine::kDegToRad;
    if (std::abs(degrees) <= 35) return "ahead";
    if (std::abs(degrees) >= 145) return "behind";
    return degrees < 0 ? "left" : "right";
}

void SoundCaptions::onStart() {
    // What played before this scene began is not news.
    if (Tamsel_SoundManager* m = Tamsel_SoundManager::instance.get()) {
        // The results are dropped on purpose: the calls are made only to store the current counts.
        startedAgain(m->laugh, laugh_.plays);
        startedAgain(m->cry, cry_.plays);
        startedAgain(m->SoundManager_BgSoundeSource, music_.plays);
    }
    if (engine::Text* t = line.get()) t->object().setActive(false);
}

void SoundCaptions::onFrame() {
    if (Tamsel_SoundManager* m = Tamsel_SoundManager::instance.get()) {
        // Counted whether captions are on or not, so turning them on shows
        // nothing stale; the setting is read only when a sound did start.
        const bool laughed = startedAgain(m->laugh, laugh_.plays);
        const bool cried = startedAgain(m->cry, cry_.plays);
        const bool jingled = startedAgain(m->SoundManager_BgSoundeSource, music_.plays);
        const bool on = (laughed || cried || jingled) && comfort::captionsOn();
        // When several start in one frame, the later show replaces the earlier, so a jingle wins
        // over crying and crying over laughing; count still rises for each.
        if (laughed && on) show(laughing + babySide());
        if (cried && on) show(crying + babySide());
        if (jingled && on) {
            // One source plays more than these jingles, so the clip's name decides; any other clip
            // leaves the caption as it is.
            const std::string& clip = m->SoundManager_BgSoundeSource->clip().name;
            if (clip == m->SoundManager_LevelCompleteClip.name) show(levelComplete);
            else if (clip == m->SoundManager_LevelFailClip.name) show(levelFailed);
        }
    }
    engine::Text* t = line.get();
    if (!t || shown.empty()) return;
    age_ += engine::Runtime::current().unscaledDeltaTime();
    const float fade = fadeSeconds > 0 ? fadeSeconds : 0;
    if (age_ >= seconds + fade) {
        shown.clear();
        t->object().setActive(false);
        return;
    }
    // With 2.5 seconds and a fade of 0.6, an age of 2.8 gives 1 - 0.3 / 0.6 = 0.5. A fade of 0
    // never reaches the division, because the check above has already hidden the line.
    t->color.a = age_ <= seconds ? 1.0f : 1.0f - (age_ - seconds) / fade;
}

// Alpha goes back to 1 here because the previous caption may have been replaced halfway through
// its fade.
void SoundCaptions::show(const std::string& text) {
    shown = text;
    ++count;
    age_ = 0;
    if (engine::Text* t = line.get()) {
        t->text = text;
        t->color.a = 1;
        t->object().setActive(true);
    }
}

// Gives the tail of a caption, or "" when there is no camera, no active baby or no clear side, so
// the caption then stands without a direction.
std::string SoundCaptions::babySide() const {
    engine::Runtime& rt = engine::Runtime::current();
    const engine::CameraView* camera = rt.system<engine::RenderWorld>().activeCamera();
    if (!camera) return "";
    const engine::Object& eye = camera->object();
    const engine::Vec3 from = eye.position();
    // The nearest baby on show is the one heard; only active branches are
    // walked, so the levels not played cost nothing.
    const engine::Object* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    std::vector<const engine::Object*> todo;
    if (engine::Scene* scene = rt.activeScene())
        for (std::size_t i = 0; i < scene->rootCount(); ++i) todo.push_back(scene->root(i));
    while (!todo.empty()) {
        const engine::Object* o = todo.back();
        todo.pop_back();
        if (!o || !o->activeSelf()) continue;
        if (isBaby(*o)) {
            const engine::Vec3 d = o->position() - from;
            // Squared distances order the same as real ones, so no root is needed.
            const float dd = engine::dot(d, d);
            if (dd < best) best = dd, nearest = o;
            // A baby's own children are not searched, so a part inside it that also matches is not
            // measured separately.
            continue;
        }
        for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
    }
    if (!nearest) return "";
    const std::string side = sideOf(from, eye.forward(), eye.right(), nearest->position());
    return side.empty() ? "" : " \u2014 " + side;
}
