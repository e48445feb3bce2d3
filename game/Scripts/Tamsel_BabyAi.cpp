/*
 * Runs a baby's route as a loop between the frame step and a routine. onFrame notices an arrival
 * and starts Portal, which waits out the stop and calls GotoNextPoint; that sets the next
 * destination and raises arrived again, or retires the baby when the route is done. The babies
 * share a finished count in the gameplay manager's essentials, and the one that completes it
 * switches to the cutscene.
 */
#include "Scripts/Tamsel_BabyAi.h"

#include <stdexcept>
#include <string>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "engine/log.h"
#include "engine/runtime.h"

ENGINE_REGISTER(Tamsel_BabyAi, engine::Behaviour) {
    c.field("points", &Tamsel_BabyAi::points);
    c.field("agent", &Tamsel_BabyAi::agent);
    c.field("arrived", &Tamsel_BabyAi::arrived);
    c.field("anim", &Tamsel_BabyAi::anim);
    c.field("PuffPart", &Tamsel_BabyAi::PuffPart);
    c.field("puufsound", &Tamsel_BabyAi::puufsound);
    c.field("id", &Tamsel_BabyAi::id);
    c.field("destPoint", &Tamsel_BabyAi::destPoint);
    c.field("cameraScale", &Tamsel_BabyAi::cameraScale);
    c.field("vanishedMark", &Tamsel_BabyAi::vanishedMark);
    c.op("GotoNextPoint", &Tamsel_BabyAi::GotoNextPoint);
}

void Tamsel_BabyAi::onStart() { agent->autoBraking = true; }

void Tamsel_BabyAi::onFrame() {
    sizeForTheCamera();
    // Here arrived means a leg is under way; the distance is read only once the agent has no path
    // pending.
    if (arrived && !agent->pathPending() && agent->remainingDistance() < 0.5f) {
        // Cleared here as well as in the stop, so one arrival can only start one stop.
        arrived = false;
        startRoutine(Portal());
    }
}

void Tamsel_BabyAi::sizeForTheCamera() {
    // Scale and mark are only for the eye, so they are skipped when the runtime is not shown; the
    // route does not depend on them.
    if (!engine::Runtime::current().shown()) return;
    engine::Object* figure = object().child(0);
    Tamsel_GameplayManager* session = Tamsel_GameplayManager::Instance.get();
    if (!figure || !session || !session->essentials.cctv) return;
    const float scale = session->essentials.cctv->activeSelf() ? cameraScale : 1.0f;
    if (figure->localScale().x != scale) figure->setLocalScale(engine::Vec3::one() * scale);
    if (engine::Object* mark = vanishedMark.get()) {
        // The body is a child of the scaled figure, so its own active flag tells whether a stop
        // has hidden it, whatever the scale.
        const bool vanished = !body().activeSelf();
        if (mark->activeSelf() != vanished) mark->setActive(vanished);
    }
}

// Relies on the hierarchy object, holder, body; anything else throws rather than hiding the wrong
// thing.
engine::Object& Tamsel_BabyAi::body() const {
    engine::Object* holder = object().child(0);
    engine::Object* b = holder ? holder->child(0) : nullptr;
    if (!b) throw std::logic_error("a wandering baby needs its body as the first child of its first child");
    return *b;
}

engine::Routine Tamsel_BabyAi::Portal() {
    arrived = false;
    const int wait = engine::Runtime::current().random().range(2, 4);
    anim->setBool("isWalking", false);
    // Kept in a local across the wait, so the body is brought back exactly when this stop hid it.
    engine::log::line("isEating");
    // The first stop is where the baby was placed: nothing to vanish from yet.
    const bool puff = destPoint != 0;
    if (puff) {
        PuffPart->play();
        puufsound->play();
        body().setActive(false);
    }
    co_await engine::waitSeconds(wait);
    anim->setBool("isWalking", true);
    engine::log::line("walktrue");
    if (puff) body().setActive(true);
    GotoNextPoint();
}

// Takes one route step per call. With no points it returns at once and arrived stays false, so no
// further stop begins.
void Tamsel_BabyAi::GotoNextPoint() {
    if (points.empty()) return;
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    Tamsel_LevelConfig& level = session.levelConfig();
    // The number of steps is the level's count of movePoints, while the baby's own route says
    // which point each step visits. With 3 movePoints, destPoint 0, 1 and 2 each set a destination
    // and the fourth call ends the walk. A route needs at least that many entries, each a valid
    // index, or at() throws.
    if (destPoint < static_cast<int>(level.movePoints.size())) {
        const std::vector<int>& route = level.babyAiData.at(static_cast<std::size_t>(id)).destPoint;
        const int point = route.at(static_cast<std::size_t>(destPoint));
        engine::log::line("destPoint" + std::to_string(destPoint));
        engine::log::line("point" + std::to_string(point));
        agent->setDestination(level.movePoints.at(static_cast<std::size_t>(point))->position());
        arrived = true;
        ++destPoint;
        return;
    }
    anim->setBool("isWalking", false);
    arrived = false;
    object().setActive(false);
    Essentials& e = session.essentials;
    ++e.AiBabycount;
    // Counting from 0 with 3 babies in the level's data, the first two to finish only leave; the
    // third makes it 3 and swaps the camera view for the cutscene.
    if (e.AiBabycount >= static_cast<int>(level.babyAiData.size())) {
        engine::log::line("compPortal");
        e.cctv->setActive(false);
        if (engine::Object* view = e.cctv->child(0)) view->setActive(false);
        e.gamePlayCutscene->setActive(true);
    }
}
