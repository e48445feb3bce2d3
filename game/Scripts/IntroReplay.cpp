#include "Scripts/IntroReplay.h"

#include <algorithm>
#include <utility>

#include "Ads/AdManager.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "Scripts/Tamsel_PlayerMovement.h"
#include "engine/audio/sound_source.h"
#include "engine/fx/particle_effect.h"
#include "engine/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/mesh_shape.h"
#include "engine/runtime.h"

ENGINE_REGISTER(IntroReplay, engine::Behaviour) {
    c.field("figure", &IntroReplay::figure);
    c.field("panel", &IntroReplay::panel);
    c.field("hud", &IntroReplay::hud);
    c.field("stopSeconds", &IntroReplay::stopSeconds);
    c.field("endSeconds", &IntroReplay::endSeconds);
    c.field("legSeconds", &IntroReplay::legSeconds);
    c.field("replaying", &IntroReplay::replaying);
    c.field("replays", &IntroReplay::replays);
    c.op("WatchAgain", &IntroReplay::WatchAgain);
    c.op("EndReplay", &IntroReplay::EndReplay);
}

namespace {

// Above every camera of the session (win close-ups, the cutscene, the lost
// view): the replay is what the screen shows until it ends.
constexpr int kReplayCameraPriority = 1000;

// A baby's figure is the first child of its first child, in the intro's
// babies and in the replay's figures alike.
engine::Object* bodyOf(engine::Object& baby) {
    engine::Object* holder = baby.child(0);
    return holder ? holder->child(0) : nullptr;
}

// The levels colour each baby's onesie on its placement; the figure takes the
// colours of the baby it stands for, part by part (both are the same figure).
void copyColours(engine::Object& from, engine::Object& to) {
    std::vector<std::pair<engine::Object*, engine::Object*>> todo{{&from, &to}};
    while (!todo.empty()) {
        auto [a, b] = todo.back();
        todo.pop_back();
        const engine::MeshShape* look = a->get<engine::MeshShape>();
        if (engine::MeshShape* mine = b->get<engine::MeshShape>(); look && mine) mine->color = look->color;
        const std::size_t n = std::min(a->childCount(), b->childCount());
        for (std::size_t i = 0; i < n; ++i) todo.emplace_back(a->child(i), b->child(i));
    }
}

}  // namespace

bool IntroReplay::seeking() const {
    const Tamsel_GameplayManager* session = Tamsel_GameplayManager::Instance.get();
    if (!session || replaying) return false;
    const GameplayPanels& p = session->gameplayPanels;
    return p.GamePlayBtnPanel && p.GamePlayBtnPanel->activeInHierarchy() &&
           !(p.PausePanel && p.PausePanel->activeInHierarchy());
}

void IntroReplay::WatchAgain() {
    if (!seeking()) return;
    AdManager& ads = *AdManager::Instance;
    if (!ads.Applovin_Rewarded_Ad_Ready()) {
        ads.Applovin_Show_No_Video_Popup();
        return;
    }
    engine::Ref<IntroReplay> self(this);
    ads.Applovin_Show_Rewarded_Ad([self] {
        if (IntroReplay* replay = self.get()) replay->begin();
    });
}

void IntroReplay::keep(engine::Object* object, bool active) {
    if (!object) return;
    kept_.push_back({object, object->activeSelf()});
    object->setActive(active);
}

void IntroReplay::begin() {
    // The ad closed after play had moved on (or a second reward came): no replay.
    if (!seeking()) return;
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    Essentials& e = session.essentials;
    Tamsel_LevelConfig& level = session.levelConfig();

    // Every route first: a broken one stops the replay before anything moves.
    std::vector<std::vector<engine::Vec3>> routes;
    for (const BabyAiData& baby : level.babyAiData) {
        std::vector<engine::Vec3> route{baby.spawnPos->position()};
        for (std::size_t k = 0; k < level.movePoints.size(); ++k) {
            const int point = baby.destPoint.at(k);
            route.push_back(level.movePoints.at(static_cast<std::size_t>(point))->position());
        }
        routes.push_back(std::move(route));
    }

    kept_.clear();
    figures_.clear();
    cctv_ = e.cctv;
    keep(e.cctv.get(), true);
    if (e.SelectedLevel >= 0 && e.SelectedLevel < static_cast<int>(e.babyCamera.size())) {
        engine::Object* cam = e.babyCamera[static_cast<std::size_t>(e.SelectedLevel)].get();
        keep(cam, true);
        camera_ = cam ? cam->get<engine::CameraView>() : nullptr;
        if (engine::CameraView* view = camera_.get()) {
            cameraPriority_ = view->priority;
            view->priority = std::max(view->priority, kReplayCameraPriority);
        }
    }
    keep(e.Playercamera.get(), false);
    keep(session.gameplayPanels.controlPanel.get(), false);
    if (engine::Object* buttons = hud.get())
        for (std::size_t i = 0; i < buttons->childCount(); ++i) keep(buttons->child(i), false);
    for (const BabyAiData& baby : level.babyAiData)
        if (baby.babyAi && baby.babyAi->activeSelf()) keep(baby.babyAi->child(0), false);
    keep(panel.get(), true);
    walking_ = e.Player ? e.Player->get<Tamsel_PlayerMovement>() : nullptr;
    if (Tamsel_PlayerMovement* legs = walking_.get()) {
        walkingWas_ = legs->enabled();
        legs->setEnabled(false);
    }
    replaying = true;
    finished_ = false;
    ++replays;
    engine::log::line("cameraReplay" + std::to_string(replays));

    engine::Runtime& rt = engine::Runtime::current();
    for (std::size_t i = 0; i < level.babyAiData.size(); ++i) {
        const BabyAiData& baby = level.babyAiData[i];
        engine::Object* made = rt.instantiate(figure, routes[i].front(), engine::Quat::identity());
        if (!made) continue;  // the runtime has said why
        if (baby.babyAi) {
            engine::Object* from = bodyOf(*baby.babyAi);
            engine::Object* to = bodyOf(*made);
            if (from && to) copyColours(*from, *to);
            const engine::NavAgent* pace = baby.babyAi->get<engine::NavAgent>();
            if (engine::NavAgent* agent = made->get<engine::NavAgent>(); pace && agent) {
                agent->speed = pace->speed;
                agent->acceleration = pace->acceleration;
                agent->angularSpeed = pace->angularSpeed;
            }
        }
        figures_.push_back({made, false});
        startRoutine(walk(figures_.size() - 1, routes[i]));
    }
    startRoutine(watch());
}

engine::Routine IntroReplay::walk(std::size_t index, std::vector<engine::Vec3> route) {
    // The first stop is where the baby was placed, without a puff.
    co_await engine::waitSeconds(stopSeconds);
    for (std::size_t k = 1; k < route.size(); ++k) {
        engine::Object* made = figures_[index].object.get();
        engine::NavAgent* agent = made ? made->get<engine::NavAgent>() : nullptr;
        if (!agent) break;
        const engine::Vec3 to = route[k];
        agent->setDestination(to);
        const double started = engine::Runtime::current().time();
        engine::Ref<engine::NavAgent> legs(agent);
        co_await engine::waitUntil([legs, started, this] {
            const engine::NavAgent* a = legs.get();
            return !a || (!a->pathPending() && a->remainingDistance() < 0.5f) ||
                   engine::Runtime::current().time() - started > legSeconds;
        });
        made = figures_[index].object.get();
        if (!made || !legs) break;
        // A walk that could not get there ends where the baby hid all the same.
        if (legs->remainingDistance() >= 0.5f) legs->warp(to);
        if (auto* puff = made->get<engine::ParticleEffect>()) puff->play();
        if (auto* sound = made->get<engine::SoundSource>()) sound->play();
        engine::Object* body = bodyOf(*made);
        if (body) body->setActive(false);
        co_await engine::waitSeconds(stopSeconds);
        if (body && k + 1 < route.size()) body->setActive(true);
    }
    figures_[index].done = true;
    if (engine::Object* made = figures_[index].object.get()) made->setActive(false);
}

engine::Routine IntroReplay::watch() {
    co_await engine::waitUntil([this] {
        return std::all_of(figures_.begin(), figures_.end(), [](const Figure& f) { return f.done; });
    });
    co_await engine::waitSeconds(endSeconds);
    // Ended from onFrame, not from inside a routine that the end stops.
    finished_ = true;
}

void IntroReplay::onFrame() {
    if (!replaying) return;
    if (finished_) {
        EndReplay();
        return;
    }
    // The last baby of a skipped intro may finish now and close the camera
    // view; the replay keeps it open until it ends.
    if (engine::Object* cctv = cctv_.get(); cctv && !cctv->activeSelf()) cctv->setActive(true);
}

void IntroReplay::EndReplay() {
    if (!replaying) return;
    replaying = false;
    finished_ = false;
    stopAllRoutines();
    engine::Runtime& rt = engine::Runtime::current();
    for (Figure& f : figures_)
        if (engine::Object* made = f.object.get()) rt.destroy(*made);
    figures_.clear();
    if (engine::CameraView* view = camera_.get()) view->priority = cameraPriority_;
    camera_ = nullptr;
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        if (engine::Object* object = it->object.get()) object->setActive(it->active);
    kept_.clear();
    cctv_ = nullptr;
    if (Tamsel_PlayerMovement* legs = walking_.get()) legs->setEnabled(walkingWas_);
    walking_ = nullptr;
    engine::log::line("cameraReplayEnd");
}
