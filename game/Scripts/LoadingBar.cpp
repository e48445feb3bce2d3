/*
 * Fills a loading bar once per frame from game time and requests the next scene just before it is
 * full.
 */
#include "Scripts/LoadingBar.h"

#include "engine/runtime.h"

RoutineClock::RoutineClock() : lastFrame_(engine::Runtime::current().frameCount()) {}

float RoutineClock::tick() {
    engine::Runtime& rt = engine::Runtime::current();
    if (rt.frameCount() == lastFrame_) return 0;
    lastFrame_ = rt.frameCount();
    return rt.deltaTime();
}

// The job is taken by value, so the coroutine keeps its handles and callbacks alive across each
// co_await.
engine::Routine RunLoadingBar(LoadingBar job) {
    if (job.order == LoadingBar::Order::MrecFirst) {
        job.showMrec();
        job.panel->setActive(true);
    } else {
        job.panel->setActive(true);
        job.showMrec();
    }
    RoutineClock clock;
    bool requested = false;
    while (job.bar->fill() <= 0.99f) {
        float timer = 0;
        while (timer <= LoadingBar::kFillSeconds) {
            timer += clock.tick();
            job.bar->setFill(timer / LoadingBar::kFillSeconds);
            // The timer passes 2.94 of 3 seconds here; the flag stops later frames from requesting
            // the scene again.
            if (!requested && job.bar->fill() >= LoadingBar::kLoadAt) {
                requested = true;
                engine::Runtime::current().loadScene(job.scene);
                job.hideMrec();
            }
            co_await engine::endOfFrame();
        }
    }
}
