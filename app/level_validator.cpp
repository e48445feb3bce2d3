#include "level_validator.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_HidePlaceID.h"
#include "Scripts/Tamsel_HidingPlace.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "Scripts/Tamsel_PlayerMovement.h"
#include "engine/driver/headless_game.h"
#include "engine/log.h"
#include "engine/navigation/grid/nav_search.h"
#include "engine/navigation/navigation_system.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"
#include "engine/scene_event.h"
#include "engine/time.h"
#include "engine/ui/button.h"

namespace peekaboo {
namespace {

using engine::Object;
using engine::Vec3;

// Game time the checks wait at most: the intro is about half a minute of
// babies walking, a walk across the house a quarter of one, the win sequence
// seven seconds. Longer means it never comes.
constexpr double kIntroLimit = 120;
constexpr double kWalkLimit = 60;
constexpr double kCompleteLimit = 20;
// A baby vanishes for good in front of its place: at most this far from the
// middle of the door face, which stands this far out of the place's centre.
constexpr float kHideSpotReach = 1.5f;
constexpr float kDoorFaceOut = 0.6f;
// Where a baby's walk may end from its last route point (its agent brakes short).
constexpr float kArrivedWithin = 0.5f;
// The parent has passed a corner of its path this near to it.
constexpr float kCornerReached = 0.2f;

float across(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string metres(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f m", static_cast<double>(v));
    return buf;
}

std::string at(Vec3 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x), static_cast<double>(p.z));
    return buf;
}

// A data folder of the run's own: the check never touches a player's progress,
// and two checks at once never meet.
class TempFolder {
public:
    TempFolder() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "peekaboo-levels-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The game's log lines go nowhere: the problems are the output.
struct Quiet {
    std::FILE* file = std::fopen("/dev/null", "w");
    ~Quiet() {
        if (file) std::fclose(file);
    }
};

class LevelRun {
public:
    LevelRun(engine::HeadlessGame& game, int level, LevelReport& report)
        : game_(game), rt_(game.runtime()), level_(level), report_(report) {}

    void run() {
        gm_ = Tamsel_GameplayManager::Instance.get();
        Essentials& e = gm_->essentials;
        level_object_ = e.Levels[static_cast<std::size_t>(level_)].get();
        if (!level_object_) return problem(&gm_->object(), "Levels names no object for this level");
        config_ = level_object_->get<Tamsel_LevelConfig>();
        if (!config_) return problem(level_object_, "has no Tamsel_LevelConfig");
        if (static_cast<std::size_t>(level_) >= e.PlayerSpawnPoints.size() || !e.PlayerSpawnPoints[level_])
            return problem(&gm_->object(), "PlayerSpawnPoints names no start for this level");
        spawn_ = e.PlayerSpawnPoints[level_].get();
        report_.babies += static_cast<int>(config_->babyAiData.size());

        // The babies walk while the level object is hidden: their floor is the
        // house without the level's own blockers.
        const engine::NavGrid* introFloor = rt_.system<engine::NavigationSystem>().grid();
        if (!introFloor) return problem(level_object_, "the house has no walkable floor (no NavArea)");
        for (std::size_t j = 0; j < config_->babyAiData.size(); ++j) checkRoute(*introFloor, j);

        if (!playIntro()) return;
        // From here the level is shown, its blockers on the floor.
        floor_ = rt_.system<engine::NavigationSystem>().grid();
        if (!floor_) return problem(level_object_, "the house has no walkable floor (no NavArea)");
        places_ = level_object_->getAllInChildren<Tamsel_HidingPlace>();
        report_.places += static_cast<int>(places_.size());
        checkNumbers();
        for (std::size_t j = 0; j < config_->babyAiData.size(); ++j) checkHidingSpot(j);

        home_ = floor_->region(floor_->cellAt(spawn_->position()));
        if (home_ < 0) return problem(spawn_, "the parent starts here, off the walkable floor");
        for (Tamsel_HidingPlace* place : places_) checkReach(*place);
        playToWin();
    }

private:
    void problem(const Object* where, std::string reason) {
        report_.problems.push_back({level_, where ? where->path() : std::string("GamePlay"), std::move(reason)});
    }

    static std::string baby(std::size_t j) { return "baby " + std::to_string(j); }

    void frames(int n) { game_.command("frames " + std::to_string(n)); }

    bool shown(const engine::Ref<Object>& o) const { return o && o->activeInHierarchy(); }

    // Runs frames until `done` holds or `seconds` of game time have passed.
    template <class Done>
    bool runUntil(double seconds, Done done) {
        const int limit = static_cast<int>(seconds / engine::HeadlessGame::step());
        for (int i = 0; i < limit; i += 6) {
            if (done()) return true;
            frames(6);
        }
        return done();
    }

    // Spawn, then each route step, on the floor the babies walk.
    void checkRoute(const engine::NavGrid& floor, std::size_t j) {
        const BabyAiData& b = config_->babyAiData[j];
        const std::size_t moves = config_->movePoints.size();
        if (!b.babyAi) problem(level_object_, baby(j) + " has no wandering baby (babyAi)");
        if (!b.spawnPos) return problem(level_object_, baby(j) + " has no spawn point (spawnPos)");
        if (b.destPoint.size() < moves)
            problem(level_object_, baby(j) + "'s route names " + std::to_string(b.destPoint.size()) +
                                       " move points; the level has " + std::to_string(moves) +
                                       " and a baby walks one step a move point");
        const Object* from = b.spawnPos.get();
        for (std::size_t k = 0; k < moves && k < b.destPoint.size(); ++k) {
            const int index = b.destPoint[k];
            if (index < 0 || static_cast<std::size_t>(index) >= moves || !config_->movePoints[index])
                return problem(level_object_, baby(j) + "'s route step " + std::to_string(k) + " names move point " +
                                                  std::to_string(index) + ", which the level does not have");
            const Object* to = config_->movePoints[index].get();
            if (!floor.walkable(to->position()))
                return problem(to, baby(j) + " is sent here, off the walkable floor (in a wall or furniture, or "
                                             "outside the house)");
            if (engine::findPath(floor, from->position(), to->position()).status != engine::NavPathStatus::Complete)
                return problem(to, baby(j) + " cannot walk here from " + from->path() +
                                       ": no way across the floor between them");
            from = to;
        }
    }

    // The intro plays to its end by itself: every baby walks its route and
    // vanishes, and the cutscene leads to the objective panel.
    bool playIntro() {
        Essentials& e = gm_->essentials;
        const int total = static_cast<int>(config_->babyAiData.size());
        const bool ended = runUntil(kIntroLimit, [&] { return shown(gm_->gameplayPanels.ObjectivePanel); });
        if (!ended) {
            problem(level_object_, "the intro never ends: " + std::to_string(e.AiBabycount) + " of " +
                                       std::to_string(total) + " babies finished their walk in " +
                                       std::to_string(static_cast<int>(kIntroLimit)) + " s");
            return false;
        }
        const std::size_t moves = config_->movePoints.size();
        for (std::size_t j = 0; j < config_->babyAiData.size(); ++j) {
            const BabyAiData& b = config_->babyAiData[j];
            if (!b.babyAi || moves == 0 || b.destPoint.size() < moves) continue;
            const int index = b.destPoint[moves - 1];
            if (index < 0 || static_cast<std::size_t>(index) >= moves || !config_->movePoints[index]) continue;
            const Object& last = *config_->movePoints[index];
            const float off = across(b.babyAi->position(), last.position());
            if (off > kArrivedWithin)
                problem(b.babyAi.get(), baby(j) + " vanished " + metres(off) + " from its last route point " +
                                            last.path());
        }
        return true;
    }

    Tamsel_HidingPlace* placeNumbered(int number) const {
        for (Tamsel_HidingPlace* p : places_)
            if (const auto* id = p->object().get<Tamsel_HidePlaceID>(); id && id->id == number) return p;
        return nullptr;
    }

    void checkNumbers() {
        for (std::size_t i = 0; i < places_.size(); ++i) {
            const auto* id = places_[i]->object().get<Tamsel_HidePlaceID>();
            if (!id) {
                problem(&places_[i]->object(), "has no Tamsel_HidePlaceID number");
                continue;
            }
            for (std::size_t k = 0; k < i; ++k)
                if (const auto* other = places_[k]->object().get<Tamsel_HidePlaceID>(); other && other->id == id->id)
                    problem(&places_[i]->object(),
                            "has number " + std::to_string(id->id) + ", as " + places_[k]->object().path() + " has");
        }
    }

    // The place the baby hides in is there, holds its figure, answers a
    // search with its entry, and its last route point stands in front of it.
    void checkHidingSpot(std::size_t j) {
        const BabyAiData& b = config_->babyAiData[j];
        Tamsel_HidingPlace* place = placeNumbered(b.hideIndex);
        if (!place)
            return problem(level_object_, baby(j) + " hides in place " + std::to_string(b.hideIndex) +
                                              ", and no hiding place of the level has that number");
        const Object& p = place->object();
        if (place->babyEntry != static_cast<int>(j))
            problem(&p, "is where " + baby(j) + " hides, but a search here names baby entry " +
                            std::to_string(place->babyEntry));
        if (!b.hiddenBaby) problem(level_object_, baby(j) + " has no hidden figure (hiddenBaby)");
        else if (b.hiddenBaby->parent() != &p)
            problem(b.hiddenBaby.get(), baby(j) + "'s hidden figure is not in " + p.path() + ", where it hides");
        const std::size_t moves = config_->movePoints.size();
        if (moves == 0 || b.destPoint.size() < moves) return;
        const int index = b.destPoint[moves - 1];
        if (index < 0 || static_cast<std::size_t>(index) >= moves || !config_->movePoints[index]) return;
        const Object& last = *config_->movePoints[index];
        const Vec3 out = -p.forward();
        const Vec3 front = p.position() + out * kDoorFaceOut;
        const float off = across(last.position(), front);
        if (off > kHideSpotReach || engine::dot(last.position() - front, out) <= 0)
            problem(&last, baby(j) + "'s route ends here, " + metres(off) + " from the door side of " + p.path() +
                               ", where it hides (it must end within " + metres(kHideSpotReach) +
                               " in front of it)");
    }

    // The floor the parent would stand on to search the place, in the start's
    // region; empty when none is within its reach.
    std::optional<Vec3> standingFor(const Tamsel_HidingPlace& place, float* distance = nullptr) const {
        const Vec3 p = place.object().position();
        auto cell = floor_->nearestCellInRegion(p, home_);
        if (!cell) {
            if (distance) *distance = INFINITY;
            return std::nullopt;
        }
        const Vec3 stand = floor_->cellCenter(*cell);
        const float d = across(stand, p);
        if (distance) *distance = d;
        // The whole cell within reach, so the parent's body may stand anywhere in it.
        if (d > place.reach - floor_->cellSize()) return std::nullopt;
        return stand;
    }

    // Where the bot walks to search the place: floor within its reach and out
    // of the reach of every other place still to be searched, which the Search
    // button could name instead; the nearest such spot to the place. Without
    // one, the nearest floor within reach.
    std::optional<Vec3> searchSpot(const Tamsel_HidingPlace& place) const {
        const Vec3 p = place.object().position();
        const float cell = floor_->cellSize();
        const int span = static_cast<int>(std::ceil(place.reach / cell)) + 1;
        const engine::NavCell centre = floor_->cellAt(p);
        std::optional<Vec3> best;
        float bestDistance = INFINITY;
        for (int dz = -span; dz <= span; ++dz)
            for (int dx = -span; dx <= span; ++dx) {
                const engine::NavCell c{centre.x + dx, centre.z + dz};
                if (floor_->region(c) != home_) continue;
                const Vec3 spot = floor_->cellCenter(c);
                const float d = across(spot, p);
                if (d > place.reach - cell || d >= bestDistance) continue;
                bool alone = true;
                for (const Tamsel_HidingPlace* other : places_)
                    if (other != &place && !other->searched && other->object().activeInHierarchy() &&
                        across(spot, other->object().position()) <= other->reach + cell)
                        alone = false;
                if (!alone) continue;
                best = spot;
                bestDistance = d;
            }
        return best ? best : standingFor(place);
    }

    void checkReach(const Tamsel_HidingPlace& place) {
        float d = 0;
        if (!standingFor(place, &d))
            problem(&place.object(), "cannot be reached from the start " + spawn_->path() +
                                         ": the nearest floor the parent can walk to is " +
                                         (std::isfinite(d) ? metres(d) + " from it" : std::string("nowhere")) +
                                         ", and a search needs floor within " +
                                         metres(place.reach - floor_->cellSize()) + " (its reach, " +
                                         metres(place.reach) + ", less a floor cell)");
    }

    // The stick's value that walks the parent along `dir` on the floor: it
    // steers relative to the follow camera, forward away from it.
    std::string stickToward(Vec3 dir) const {
        const Vec3 offset = player_move_->cameraOffset;
        float fx = -offset.x, fz = -offset.z;
        const float len = std::hypot(fx, fz);
        if (len > 1e-4f) fx /= len, fz /= len;
        else fx = 0, fz = 1;
        const float rx = fz, rz = -fx;
        const float dl = std::hypot(dir.x, dir.z);
        if (!(dl > 0)) return "stick 0 0";
        const float x = std::clamp((dir.x * rx + dir.z * rz) / dl, -1.0f, 1.0f);
        const float y = std::clamp((dir.x * fx + dir.z * fz) / dl, -1.0f, 1.0f);
        char buf[64];
        std::snprintf(buf, sizeof buf, "stick %.4f %.4f", static_cast<double>(x), static_cast<double>(y));
        return buf;
    }

    // Walks the parent with the stick along a path on the floor until the
    // place is the one the Search button searches.
    bool walkTo(Tamsel_HidingPlace& place, Vec3 stand) {
        Object& player = *gm_->essentials.Player;
        auto nearby = [&] { return Tamsel_HidingPlace::nearby.get() == &place; };
        const int limit = static_cast<int>(kWalkLimit / engine::HeadlessGame::step());
        int replans = 0;
        std::vector<Vec3> corners = engine::findPath(*floor_, player.position(), stand).corners;
        std::size_t next = 1;
        Vec3 lastCheck = player.position();
        for (int frame = 0; frame < limit && !nearby(); ++frame) {
            Vec3 goal;
            if (next < corners.size()) {
                goal = corners[next];
                if (across(player.position(), goal) < kCornerReached) {
                    ++next;
                    --frame;
                    continue;
                }
            } else {
                // At the end of the path and not yet in reach: on towards the
                // place itself, sliding along what stands before it.
                goal = place.object().position();
            }
            game_.command(stickToward(goal - player.position()));
            frames(1);
            if (frame % 60 == 59) {
                if (across(player.position(), lastCheck) < 0.1f) {
                    if (++replans > 2) break;
                    corners = engine::findPath(*floor_, player.position(), stand).corners;
                    next = 1;
                }
                lastCheck = player.position();
            }
        }
        game_.command("stick 0 0");
        frames(1);
        if (nearby()) return true;
        problem(&place.object(), "the parent walked towards it with the stick and got stuck at " +
                                     at(player.position()) + ", " +
                                     metres(across(player.position(), place.object().position())) +
                                     " away, out of its reach");
        return false;
    }

    Object* objectiveButton() const {
        Object* panel = gm_->gameplayPanels.ObjectivePanel.get();
        if (!panel) return nullptr;
        for (engine::Button* b : panel->getAllInChildren<engine::Button>())
            for (const auto& binding : b->onClick.bindings())
                if (binding.op && binding.op->name == "ObjectiveOkBtn") return &b->object();
        return nullptr;
    }

    // The objective confirmed with its button, then each baby's place walked to
    // with the stick and searched with the Search button, the nearest first.
    void playToWin() {
        Essentials& e = gm_->essentials;
        player_move_ = e.Player->get<Tamsel_PlayerMovement>();
        if (!player_move_) return problem(e.Player.get(), "the player rig has no Tamsel_PlayerMovement");
        std::vector<Tamsel_HidingPlace*> todo;
        for (std::size_t j = 0; j < config_->babyAiData.size(); ++j) {
            Tamsel_HidingPlace* place = placeNumbered(config_->babyAiData[j].hideIndex);
            if (!place || !standingFor(*place))
                return problem(level_object_, "cannot be won: " + baby(j) + "'s hiding place " +
                                                  (place ? place->object().path() + " is out of the parent's reach"
                                                         : std::string("is missing")));
            if (std::find(todo.begin(), todo.end(), place) == todo.end()) todo.push_back(place);
        }
        Object* ok = objectiveButton();
        if (!ok) return problem(gm_->gameplayPanels.ObjectivePanel.get(), "has no button that confirms the objective");
        game_.command("press " + ok->path());
        if (!runUntil(5, [&] { return shown(gm_->gameplayPanels.controlPanel) && rt_.timeScale() > 0; }))
            return problem(gm_->gameplayPanels.controlPanel.get(), "the controls never showed after the objective");

        Object& player = *e.Player;
        while (!todo.empty()) {
            // An opened door may have changed the floor: it is taken anew, and
            // the start's region with it, before each walk.
            // (The parent's body may stand in a cell the floor counts as blocked,
            // close to a wall, so the region is the start's.)
            floor_ = rt_.system<engine::NavigationSystem>().grid();
            home_ = floor_ ? floor_->region(floor_->cellAt(spawn_->position())) : -1;
            if (home_ < 0) return problem(spawn_, "the parent's start is off the walkable floor after a search");
            std::size_t pick = todo.size();
            float shortest = INFINITY;
            Vec3 spot;
            for (std::size_t i = 0; i < todo.size(); ++i) {
                const std::optional<Vec3> s = searchSpot(*todo[i]);
                if (!s)
                    return problem(&todo[i]->object(), "is out of the parent's reach once another place was searched");
                const float length = engine::findPath(*floor_, player.position(), *s).length();
                if (length < shortest || pick == todo.size()) {
                    pick = i;
                    shortest = length;
                    spot = *s;
                }
            }
            Tamsel_HidingPlace& place = *todo[pick];
            todo.erase(todo.begin() + static_cast<std::ptrdiff_t>(pick));
            if (!walkTo(place, spot)) return;
            Object* button = place.searchButton.get();
            if (!button || !button->activeInHierarchy())
                return problem(&place.object(), "the Search button does not show beside it");
            const int found = e.currentBabyFind, wrong = e.failedTurns;
            game_.command("press " + button->path());
            frames(1);
            if (e.failedTurns != wrong)
                return problem(&place.object(), "a search here counted as a wrong guess, though a baby hides in it");
            if (e.currentBabyFind == found) return problem(&place.object(), "a search here found no baby");
        }
        if (!runUntil(kCompleteLimit, [&] { return shown(gm_->gameplayPanels.CompletePanel); }))
            problem(gm_->gameplayPanels.CompletePanel.get(),
                    "every baby was found, but the level's complete panel never showed");
    }

    engine::HeadlessGame& game_;
    engine::Runtime& rt_;
    int level_;
    LevelReport& report_;
    Tamsel_GameplayManager* gm_ = nullptr;
    Object* level_object_ = nullptr;
    Tamsel_LevelConfig* config_ = nullptr;
    Object* spawn_ = nullptr;
    const engine::NavGrid* floor_ = nullptr;
    int home_ = -1;
    std::vector<Tamsel_HidingPlace*> places_;
    Tamsel_PlayerMovement* player_move_ = nullptr;
};

bool inScene(engine::Runtime& rt, std::string_view name) {
    return rt.activeScene() && rt.activeScene()->name() == name && rt.pendingScene().empty();
}

}  // namespace

std::string describe(const LevelProblem& p) {
    // Before the first level loads (the start-up chain) there is no level to name.
    const std::string where = p.level < 0 ? std::string("START") : "LEVEL " + std::to_string(p.level);
    return where + ": " + p.path + ": " + p.reason;
}

LevelReport validateLevels(const std::filesystem::path& sceneDir) {
    LevelReport report;
    TempFolder data;
    if (data.path().empty()) {
        report.failure = "cannot make a data folder for the check in the temporary folder";
        return report;
    }
    Quiet quiet;
    if (!quiet.file) {
        report.failure = "cannot open /dev/null for the game's log";
        return report;
    }
    // What the game itself logs as a warning or an error is a problem of the
    // level being played.
    int level = -1;
    std::vector<std::pair<int, std::string>> logged;
    const int sink = engine::log::addSink([&](engine::LogLevel kind, std::string_view text) {
        if (kind != engine::LogLevel::Info) logged.emplace_back(level, std::string(text));
    });
    try {
        engine::HeadlessGameOptions options;
        options.dataDir = data.path();
        options.sceneDir = sceneDir;
        options.firstScene = "Splash";
        engine::HeadlessGame game(options, quiet.file);
        engine::Runtime& rt = game.runtime();
        // Offline the start-up chain needs no ad network, and any ad that does
        // show closes by itself.
        game.command("network offline");
        game.command("ads autoclose reward");
        game.command("boot");
        for (int i = 0; i < 60 * 20 && !inScene(rt, "MainMenu"); i += 6) game.command("frames 6");
        if (!inScene(rt, "MainMenu")) throw std::runtime_error("the game never reached the main menu");

        int count = -1;
        for (level = 0; count < 0 || level < count; ++level) {
            game.prefs().setInt("SelectedLevel", level);
            game.prefs().setInt("MiniGame", 0);
            // A level left at its objective panel (or paused) leaves the time
            // scale at 0, which outlives the switch: the next starts afresh.
            engine::time::setScale(1);
            rt.loadScene("GamePlay");
            game.command("frames 1");
            Tamsel_GameplayManager* gm = Tamsel_GameplayManager::Instance.get();
            if (!inScene(rt, "GamePlay") || !gm) throw std::runtime_error("the GamePlay scene did not load");
            if (count < 0) {
                count = static_cast<int>(gm->essentials.Levels.size());
                if (count == 0) throw std::runtime_error("the gameplay manager's Levels list is empty");
            }
            if (gm->essentials.SelectedLevel != level) throw std::runtime_error("the game played another level");
            report.levels = level + 1;
            // A driver command the level's content refuses (no on-screen stick,
            // a button that never shows) ends this level's check, not the run.
            try {
                LevelRun(game, level, report).run();
                game.command("stick 0 0");
            } catch (const std::exception& e) {
                report.problems.push_back({level, "GamePlay", std::string("the check stopped: ") + e.what()});
            }
        }
        level = -1;
        report.played = rt.realTime();
    } catch (const std::exception& e) {
        report.failure = e.what();
    }
    engine::log::removeSink(sink);
    for (auto& [at, text] : logged)
        report.problems.push_back({at, at < 0 ? "Splash" : "GamePlay", "the game logged \"" + text + "\""});
    return report;
}

int runLevelValidation(const std::filesystem::path& sceneDir, std::FILE* out) {
    const auto started = std::chrono::steady_clock::now();
    LevelReport report = validateLevels(sceneDir);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const LevelProblem& p : report.problems) std::fprintf(out, "%s\n", describe(p).c_str());
    if (!report.failure.empty()) {
        std::fprintf(out, "levels not checked to the end: %s\n", report.failure.c_str());
        return 1;
    }
    if (!report.problems.empty()) {
        std::fprintf(out, "%zu problems in %d levels\n", report.problems.size(), report.levels);
        return 1;
    }
    std::fprintf(out,
                 "all %d levels pass: %d hiding places within reach, %d baby routes walked, every level won by "
                 "walking and searching (%.0f s of play in %.2f s)\n",
                 report.levels, report.places, report.babies, report.played, took);
    return 0;
}

}  // namespace peekaboo
