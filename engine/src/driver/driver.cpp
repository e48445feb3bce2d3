#include "driver/driver.h"

#include <chrono>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <functional>

#include "app/platform_services.h"
#include "core/file_io.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/services/reward_calendar.h"
#include "engine/runtime.h"
#include "engine/scene_event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/text_3d.h"
#include "engine/ui/thumb_stick.h"

namespace engine::driver {
namespace {

// Every object of the scene, parents before children. A full level holds
// thousands of objects and a script looks through them at every call, so the
// walk is a plain loop over an explicit stack.
template <class Visit>
void forEachObject(const Scene& scene, Visit&& visit) {
    std::vector<Object*> stack;
    for (std::size_t i = scene.rootCount(); i-- > 0;) stack.push_back(scene.root(i));
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        visit(*o);
        for (std::size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
    }
}

std::string formatFloat(double v) {
    // Floats always show a decimal point, so 1.0 reads apart from the int 1.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

Value parseArg(const OpInfo& op, const Command& c, Runtime& rt) {
    const std::string& a = c.text2;
    auto bad = [&](const char* wanted) -> Value {
        throw DriverError(c.text + " takes " + std::string(wanted) + ", found \"" + a + "\"");
    };
    if (op.arg == ArgType::None) {
        if (c.hasArg) throw DriverError(c.text + " takes no argument");
        return {};
    }
    if (!c.hasArg) throw DriverError(c.text + " takes an argument (" + argTypeName(op.arg) + ")");
    switch (op.arg) {
        case ArgType::Int: {
            char* end = nullptr;
            long v = std::strtol(a.c_str(), &end, 10);
            if (!end || *end || a.empty() || v < INT32_MIN || v > INT32_MAX) return bad("a whole number");
            return static_cast<int>(v);
        }
        case ArgType::Float: {
            char* end = nullptr;
            float v = std::strtof(a.c_str(), &end);
            if (!end || *end || a.empty() || !std::isfinite(v)) return bad("a number");
            return v;
        }
        case ArgType::Bool:
            if (a == "true" || a == "1") return true;
            if (a == "false" || a == "0") return false;
            return bad("true or false");
        case ArgType::String: return a;
        case ArgType::Object: {
            Object* o = rt.find(a);
            if (!o) throw DriverError("no object at " + a);
            return Ref<Object>(o);
        }
        case ArgType::None: break;
    }
    return {};
}

}  // namespace

struct Driver::State {
    std::unique_ptr<PlatformServices> services;
    std::unique_ptr<Runtime> runtime;
    int sink = 0;
    bool booted = false;
    bool keyUpPending = false;
    std::vector<Key> heldKeys;  // by `keys`, until the next `keys`
    files::OutFile runLog;
};

Driver::Driver(DriverOptions options, std::FILE* out)
    : options_(std::move(options)), out_(out), state_(std::make_unique<State>()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    std::string why;
    const bool logged = state_->runLog.open(options_.dataDir / "last-run.log", files::OutFile::Mode::Truncate, why);
    state_->sink = log::addSink([this](LogLevel, std::string_view text) {
        double t = state_->runtime ? state_->runtime->realTime() : 0.0;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%8.3f] ", t);
        std::string line = stamp + std::string(text);
        std::fprintf(out_, "%s\n", line.c_str());
        writeRunLog(line);
    });
    if (!logged) log::warning("cannot write last-run.log in " + options_.dataDir.string() + ": " + why);
    state_->services = std::make_unique<PlatformServices>(options_.dataDir, options_.seed);
    RuntimeConfig config;
    config.sceneDir = options_.sceneDir;
    config.firstScene = options_.firstScene;
    config.seed = options_.seed;
    state_->runtime = std::make_unique<Runtime>(config);
    state_->services->attach(*state_->runtime);
    if (options_.windowHost) options_.windowHost->attach(*state_->runtime);
}

Driver::~Driver() {
    state_->runtime.reset();
    state_->services->prefs.save();  // and on exit
    // The store's last words (a save that failed for good) still reach the log.
    state_->services.reset();
    log::removeSink(state_->sink);
}

void Driver::writeRunLog(const std::string& line) {
    if (!state_->runLog.isOpen()) return;
    std::string why;
    // A full disk loses the file's tail, not the run.
    if (!state_->runLog.write(line + "\n", why)) state_->runLog.close(why);
}

void Driver::say(const std::string& line) {
    std::fprintf(out_, "# %s\n", line.c_str());
    writeRunLog("# " + line);
}

int Driver::run(const std::vector<Command>& script) {
    const auto started = std::chrono::steady_clock::now();
    for (const Command& c : script) {
        if (state_->runtime->quitRequested()) break;
        try {
            execute(c);
        } catch (const std::exception& e) {
            std::fprintf(out_, "# error: script line %d: %s\n", c.line, e.what());
            std::fflush(out_);
            return 1;
        }
    }
    if (state_->runtime->quitRequested()) say("quit");
    if (options_.frameStats && !options_.windowHost) {
        // The game's own run, from the first command to the last: what a bot or
        // a replay pays per session, without the process start.
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double played = state_->runtime->realTime();
        char line[160];
        std::snprintf(line, sizeof line, "frame-stats: %llu frames, %.3f s of play in %.1f ms, %.0fx real time",
                      static_cast<unsigned long long>(state_->runtime->frameCount()), played, took * 1000.0,
                      took > 0 ? played / took : 0.0);
        say(line);
    }
    std::fflush(out_);
    return 0;
}

void Driver::runFrames(long long count) {
    Runtime& rt = *state_->runtime;
    if (!state_->booted) throw DriverError("the game has not booted yet (add a boot line first)");
    for (long long i = 0; i < count && !rt.quitRequested(); ++i) {
        if (options_.windowHost) {
            if (options_.windowHost->closed()) throw DriverError("the window was closed");
            options_.windowHost->frame(kStep);
        } else {
            rt.frame(kStep);
        }
        if (state_->keyUpPending) {
            state_->keyUpPending = false;
            // A tap of a key that `keys` holds leaves it held.
            if (std::find(state_->heldKeys.begin(), state_->heldKeys.end(), Key::Up) == state_->heldKeys.end())
                rt.input().releaseKey(Key::Up);
        }
    }
}

void Driver::execute(const Command& c) {
    Runtime& rt = *state_->runtime;
    auto needBoot = [&] {
        if (!state_->booted) throw DriverError("the game has not booted yet (add a boot line first)");
    };
    auto objectAt = [&](const std::string& path) -> Object& {
        Object* o = rt.find(path);
        if (!o) throw DriverError("no object at " + path);
        return *o;
    };
    PlatformServices& svc = *state_->services;

    switch (c.op) {
        case Op::Network:
            svc.device.setReachability(c.text == "online" ? Reachability::ViaLocalArea : Reachability::NotReachable);
            break;
        case Op::Memory: svc.device.setSystemMemoryMB(static_cast<int>(c.number)); break;
        case Op::Ads: {
            auto format = adFormatFromScriptName(c.text);
            std::string policyText = c.text2 == "fail" ? "fail " + std::to_string(static_cast<long long>(c.number)) : c.text2;
            auto policy = adPolicyFromScript(policyText);
            if (!format || !policy) throw DriverError("unknown ad format or policy");
            svc.ads.setPolicy(*format, *policy);
            break;
        }
        case Op::AdsAutoclose: {
            auto mode = autoCloseFromScriptName(c.text);
            if (!mode) throw DriverError("unknown autoclose mode " + c.text);
            svc.ads.setAutoClose(*mode);
            break;
        }
        case Op::Ad: {
            needBoot();
            bool done = c.text == "reward" ? svc.ads.finishShowingAd()
                        : c.text == "skip" ? svc.ads.closeShowingAd()
                                           : svc.ads.failShowingAd();
            if (!done) throw DriverError("no full-screen ad is showing");
            break;
        }
        case Op::Analytics:
            svc.analytics.setDependencyStatus(c.text == "available" ? DependencyStatus::Available
                                                                    : DependencyStatus::UnavailableOther);
            break;
        case Op::ClaimDaily: {
            needBoot();
            std::vector<RewardCalendar*> calendars;
            for (Scene* s : {rt.activeScene(), &rt.persistentScene()})
                forEachObject(*s, [&](Object& o) {
                    if (auto* cal = o.get<RewardCalendar>()) calendars.push_back(cal);
                });
            if (calendars.size() != 1)
                throw DriverError(calendars.empty() ? "no daily reward calendar in the loaded scenes"
                                                    : "more than one daily reward calendar in the loaded scenes");
            std::optional<int> day;
            rt.guarded(*calendars.front(), "Claim", [&] { day = calendars.front()->Claim(); });
            if (!day) say("claim-daily: nothing to claim today");
            break;
        }
        case Op::Pref:
            if (c.text == "int") svc.prefs.setInt(c.text2, static_cast<int>(c.number));
            else svc.prefs.setFloat(c.text2, static_cast<float>(c.number));
            break;
        case Op::Prefs:
            for (const auto& [key, value] : svc.prefs.entries()) {
                if (auto* i = std::get_if<int>(&value)) say("pref " + key + "=" + std::to_string(*i));
                else say("pref " + key + "=" + formatFloat(std::get<float>(value)));
            }
            break;
        case Op::Boot:
            if (state_->booted) throw DriverError("the game has already booted");
            state_->booted = true;
            rt.boot();
            break;
        case Op::Wait: runFrames(std::llround(c.number * 60.0)); break;
        case Op::Frames: runFrames(static_cast<long long>(c.number)); break;
        case Op::Call: {
            needBoot();
            auto dot = c.text.find('.');
            std::string className = c.text.substr(0, dot), opName = c.text.substr(dot + 1);
            const ClassInfo* type = ClassInfo::find(className);
            if (!type || !type->isA(Component::staticClass())) throw DriverError("unknown class " + className);
            const OpInfo* op = type->op(opName);
            if (!op) throw DriverError("unknown operation " + c.text);
            Value arg = parseArg(*op, c, rt);
            std::vector<Component*> found;
            for (Scene* s : {rt.activeScene(), &rt.persistentScene()})
                forEachObject(*s, [&](Object& o) {
                    for (std::size_t i = 0; i < o.componentCount(); ++i) {
                        Component* component = o.component(i);
                        const ClassInfo& info = component->classInfo();
                        if (component->alive() && (&info == type || info.isA(*type))) found.push_back(component);
                    }
                });
            if (found.empty()) throw DriverError("no " + className + " in the loaded scenes");
            if (found.size() > 1)
                throw DriverError(std::to_string(found.size()) + " instances of " + className + " in the loaded scenes");
            Component& target = *found.front();
            // As a scene event would: an error inside the operation is logged, the run goes on.
            rt.guarded(target, op->name.c_str(), [&] { op->invoke(target, arg); });
            break;
        }
        case Op::Press:
        case Op::Hold:
        case Op::Release: {
            needBoot();
            Object& o = objectAt(c.text);
            auto* button = o.get<Button>();
            if (!button) throw DriverError(c.text + " has no button");
            if (c.op != Op::Release && !o.activeInHierarchy()) throw DriverError(c.text + " is not active");
            if (c.op == Op::Press) {
                button->click();
            } else if (c.op == Op::Hold) {
                button->pointerDown();
            } else {
                if (!button->held()) throw DriverError(c.text + " is not held");
                button->pointerUp();
            }
            break;
        }
        case Op::Key:
            needBoot();
            rt.input().pressKey(Key::Up);
            state_->keyUpPending = true;
            break;
        case Op::Keys: {
            needBoot();
            std::vector<Key> want;
            for (const std::string& name : c.words)
                if (auto k = keyFromName(name); k && std::find(want.begin(), want.end(), *k) == want.end())
                    want.push_back(*k);
            auto holds = [](const std::vector<Key>& keys, Key k) {
                return std::find(keys.begin(), keys.end(), k) != keys.end();
            };
            for (Key k : state_->heldKeys)
                if (!holds(want, k)) rt.input().releaseKey(k);
            for (Key k : want)
                if (!holds(state_->heldKeys, k)) rt.input().pressKey(k);
            state_->heldKeys = std::move(want);
            break;
        }
        case Op::Stick: {
            needBoot();
            std::vector<ThumbStick*> sticks;
            for (Scene* s : {rt.activeScene(), &rt.persistentScene()})
                forEachObject(*s, [&](Object& o) {
                    if (auto* st = o.get<ThumbStick>(); st && st->alive()) sticks.push_back(st);
                });
            if (sticks.size() != 1)
                throw DriverError(sticks.empty() ? "no on-screen stick in the loaded scenes"
                                                 : std::to_string(sticks.size()) + " on-screen sticks in the loaded scenes");
            ThumbStick& stick = *sticks.front();
            Vec2 v{static_cast<float>(c.number), static_cast<float>(c.number2)};
            if (v.x == 0 && v.y == 0) {
                stick.release();
                break;
            }
            if (!stick.object().activeInHierarchy()) throw DriverError(stick.object().path() + " is not active");
            // As a finger would: the game learns it runs on a touch screen.
            rt.input().noteTouch();
            stick.holdAt(v);
            break;
        }
        case Op::Enter: {
            needBoot();
            rt.queueContact(objectAt(c.text), objectAt(c.text2));
            break;
        }
        case Op::Active: {
            needBoot();
            Object* o = rt.find(c.text);
            if (!o) throw DriverError("no object at " + c.text);
            say("active " + c.text + "=" + (o->activeInHierarchy() ? "1" : "0"));
            break;
        }
        case Op::Text: {
            needBoot();
            Object& o = objectAt(c.text);
            if (auto* label = o.get<Text>()) say("text " + c.text + "=" + label->text);
            else if (auto* label3d = o.get<Text3D>()) say("text " + c.text + "=" + label3d->text);
            else throw DriverError(c.text + " has no text label");
            break;
        }
        case Op::Scene: say("scene " + (rt.activeScene() ? rt.activeScene()->name() : std::string())); break;
        case Op::Timescale: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(rt.timeScale()));
            say(std::string("timescale ") + buf);
            break;
        }
        case Op::Screenshot: {
            if (!options_.window || !options_.windowHost)
                throw DriverError("screenshot needs a window (run without --headless)");
            std::string file = c.text + ".png";
            try {
                options_.windowHost->screenshot(options_.dataDir / file);
            } catch (const std::exception& e) {
                throw DriverError(std::string("screenshot failed: ") + e.what());
            }
            say("screenshot " + file);
            break;
        }
    }
}

}  // namespace engine::driver
