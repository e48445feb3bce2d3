// The random player: what `play-randomly` does with a run.
#include "driver/random_player.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver/session.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/thumb_stick.h"

namespace engine::driver {
namespace {

// Frames without progress after which a random player calls its run stuck:
// a minute at the fixed step.
constexpr long long kStuckFrames = 60 * 60;

// What a random player does with a run: every few frames, one thing a player
// could do on what the screen shows. Seeded by the run's seed, so a bot's run
// replays exactly from its seed.
class RandomPlayer {
public:
    RandomPlayer(Session& s, std::vector<std::string> avoid)
        : s_(s), rt_(s.runtime()), random_(s.options().seed * 0x9E3779B97F4A7C15ull + 0x5eed),
          avoid_(std::move(avoid)) {
        // Error lines count against the run; every line is progress.
        sink_ = log::addSink([this](LogLevel level, std::string_view text) {
            ++logLines_;
            if (level == LogLevel::Error) errors_.emplace_back(text);
        });
    }
    ~RandomPlayer() { log::removeSink(sink_); }
    RandomPlayer(const RandomPlayer&) = delete;
    RandomPlayer& operator=(const RandomPlayer&) = delete;

    void play(long long frames) {
        notice();
        long long run = 0;
        while (run < frames && !rt_.quitRequested()) {
            act();
            long long step = std::min<long long>(frames - run, pick(6, 30));
            s_.runFrames(step);
            run += step;
            sinceProgress_ += step;
            reportErrors();
            if (notice()) sinceProgress_ = 0;
            if (sinceProgress_ >= kStuckFrames && !stuckSaid_) {
                stuckSaid_ = true;
                s_.say("play-randomly: stuck: no progress for 60 s in scene " + sceneName());
            }
        }
        letGo();
        std::string scenes;
        for (const std::string& name : scenesSeen_) scenes += " " + name;
        s_.say("play-randomly: " + std::to_string(presses_) + " presses, " + std::to_string(keyHolds_) +
               " key holds, " + std::to_string(stickMoves_) + " stick moves, " + std::to_string(adsWatched_) +
               " ads watched, " + std::to_string(adsClosed_) + " ads closed, " + std::to_string(errorCount_) +
               " error lines; scenes" + scenes);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    std::string sceneName() const {
        Scene* active = rt_.activeScene();
        return active ? active->name() : std::string("(none)");
    }

    // Progress: the scene changed, the store changed or a log line appeared.
    bool notice() {
        bool moved = false;
        std::string scene = sceneName();
        if (scene != scene_) {
            scene_ = scene;
            moved = true;
            if (std::find(scenesSeen_.begin(), scenesSeen_.end(), scene) == scenesSeen_.end())
                scenesSeen_.push_back(scene);
        }
        if (s_.services().prefs.entries() != prefs_) {
            prefs_ = s_.services().prefs.entries();
            moved = true;
        }
        if (logLines_ != seenLines_) {
            seenLines_ = logLines_;
            moved = true;
        }
        return moved;
    }

    void reportErrors() {
        for (const std::string& e : errors_) s_.say("play-randomly: error line: " + e);
        errorCount_ += static_cast<int>(errors_.size());
        errors_.clear();
    }

    void act() {
        TestAdNetwork& ads = s_.services().ads;
        if (ads.fullScreenShowing()) {
            // A full-screen ad covers everything: watch it through or close it.
            if (chance(0.6) ? (ads.finishShowingAd() && ++adsWatched_) : (ads.closeShowingAd() && ++adsClosed_)) return;
        }
        const double roll = std::uniform_real_distribution<double>(0, 1)(random_);
        if (roll < 0.6 && pressSomething()) return;
        if (roll < 0.8) holdKeys();
        else moveStick();
    }

    // A press on an interactable button the pointer reaches: topmost at its
    // centre and not under an ad unit, as a finger would find it.
    bool pressSomething() {
        PointerRouter& router = rt_.system<PointerRouter>();
        std::vector<Vec2> targets;
        for (const UiElement& e : layoutUi(rt_, router.screenSize())) {
            auto* button = e.object->get<Button>();
            const PixelRect& r = e.placement.rect;
            if (!button || !button->canReceive() || !(r.width > 0) || !(r.height > 0)) continue;
            if (std::find(avoid_.begin(), avoid_.end(), e.object->name()) != avoid_.end()) continue;
            Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            if (router.hitTest(centre).button == button) targets.push_back(centre);
        }
        if (targets.empty()) return false;
        Vec2 p = targets[static_cast<std::size_t>(pick(0, static_cast<int>(targets.size()) - 1))];
        router.routePointerDown(p, kMousePointer);
        s_.runFrames(2);
        router.routePointerUp(p, kMousePointer);
        ++presses_;
        return true;
    }

    void holdKeys() {
        static constexpr Key kWalk[] = {Key::W, Key::A, Key::S, Key::D, Key::Up, Key::Space};
        std::vector<Key> want;
        for (Key k : kWalk)
            if (chance(0.25)) want.push_back(k);
        Input& input = rt_.input();
        for (Key k : s_.heldKeys)
            if (std::find(want.begin(), want.end(), k) == want.end()) input.releaseKey(k);
        for (Key k : want)
            if (std::find(s_.heldKeys.begin(), s_.heldKeys.end(), k) == s_.heldKeys.end()) input.pressKey(k);
        s_.heldKeys = std::move(want);
        ++keyHolds_;
    }

    void moveStick() {
        ThumbStick* stick = nullptr;
        for (const UiElement& e : layoutUi(rt_, rt_.system<PointerRouter>().screenSize()))
            if (auto* st = e.object->get<ThumbStick>()) stick = st;
        if (!stick) return;
        // A thumb on the screen: the game learns it runs on a touch screen,
        // and a stick that waits for touch takes it.
        rt_.input().noteTouch();
        if (!stick->canReceive()) return;
        if (chance(0.2)) {
            stick->release();
        } else {
            std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
            Vec2 v{axis(random_), axis(random_)};
            if (v.x == 0 && v.y == 0) v.y = 1;
            stick->holdAt(v);
        }
        ++stickMoves_;
    }

    void letGo() {
        for (Key k : s_.heldKeys) rt_.input().releaseKey(k);
        s_.heldKeys.clear();
        for (const UiElement& e : layoutUi(rt_, rt_.system<PointerRouter>().screenSize()))
            if (auto* st = e.object->get<ThumbStick>(); st && st->held()) st->release();
    }

    Session& s_;
    Runtime& rt_;
    std::mt19937_64 random_;
    // Buttons by object name a bot leaves alone (the one that closes the game).
    std::vector<std::string> avoid_;
    int sink_ = 0;
    std::size_t logLines_ = 0, seenLines_ = 0;
    std::vector<std::string> errors_;
    std::string scene_;
    std::vector<std::string> scenesSeen_;
    std::map<std::string, PrefStore::Value> prefs_;
    long long sinceProgress_ = 0;
    bool stuckSaid_ = false;
    int presses_ = 0, keyHolds_ = 0, stickMoves_ = 0, adsWatched_ = 0, adsClosed_ = 0, errorCount_ = 0;
};

}  // namespace

void runPlayRandomly(Session& s, const Command& c) {
    s.needBoot();
    RandomPlayer player(s, c.words);
    player.play(std::llround(c.number * 60.0));
}

}  // namespace engine::driver
