#include "driver/recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <variant>

#include "engine/anim/motion_comfort.h"
#include "engine/object.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"
#include "engine/services/analytics_service.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/slider.h"
#include "engine/ui/thumb_stick.h"
#include "driver/script.h"
#include "services/platform_services.h"

namespace engine::driver {
namespace {

using platform::PointerPhase;

// The longest `frames` line the driver takes (a day); longer gaps take several.
constexpr std::uint64_t kMaxFramesLine = 24ull * 60 * 60 * 60;

// Floats as the driver reads them back to the same float.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// The key names a `keys` line takes, in the order it lists them.
constexpr const char* kKeyNames[] = {"up", "down", "left", "right", "w", "a", "s", "d", "space", "enter", "escape"};

std::string keyName(Key k) {
    for (const char* name : kKeyNames)
        if (keyFromName(name) == k) return name;
    return {};
}

// The ad network's policy as an `ads` line writes it.
std::string policyWords(const AdPolicy& p) {
    switch (p.kind) {
        case AdPolicy::Kind::Fill: return "fill";
        case AdPolicy::Kind::NoFill: return "nofill";
        case AdPolicy::Kind::FailNext: return "fail " + std::to_string(p.count);
        case AdPolicy::Kind::FailDisplay: return "fail-display";
    }
    return "fill";
}

const char* autoCloseWord(AutoClose mode) {
    switch (mode) {
        case AutoClose::Reward: return "reward";
        case AutoClose::Skip: return "skip";
        case AutoClose::Off: break;
    }
    return "off";
}

bool sameBits(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y && std::signbit(a.x) == std::signbit(b.x) && std::signbit(a.y) == std::signbit(b.y);
}

}  // namespace

Recorder::Recorder(Runtime& runtime, Sink sink) : runtime_(runtime), sink_(std::move(sink)) {}

std::string Recorder::stickWords(Vec2 value) {
    if (value.x == 0 && value.y == 0) return "0 0";
    // The driver takes -1 to 1; a stick reads within its circle, so this only
    // guards against a rounding step past the rim.
    return number(std::clamp(value.x, -1.0f, 1.0f)) + " " + number(std::clamp(value.y, -1.0f, 1.0f));
}

void Recorder::emit(const std::string& line) {
    text_ += line;
    text_ += '\n';
    if (sink_) sink_(line);
}

void Recorder::write(const std::string& line) {
    // A hold released before the next frame is a tap: one `press` line.
    if (!pendingHold_.empty()) {
        std::string hold = std::move(pendingHold_);
        pendingHold_.clear();
        if (pendingFrames_ == 0 && line == "release " + hold) return emit("press " + hold);
        emit("hold " + hold);
    }
    while (pendingFrames_ > 0) {
        std::uint64_t n = std::min(pendingFrames_, kMaxFramesLine);
        pendingFrames_ -= n;
        frames_ += n;
        emit("frames " + std::to_string(n));
    }
    if (line.rfind("hold ", 0) == 0) pendingHold_ = line.substr(5);
    else emit(line);
}

std::string Recorder::owedLines() const {
    std::string owed;
    if (!pendingHold_.empty()) owed += "hold " + pendingHold_ + "\n";
    for (std::uint64_t left = pendingFrames_; left > 0;) {
        std::uint64_t n = std::min(left, kMaxFramesLine);
        left -= n;
        owed += "frames " + std::to_string(n) + "\n";
    }
    return owed;
}

void Recorder::begin(PlatformServices& services, std::uint64_t seed, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) write("# " + note);
    write("seed " + std::to_string(seed));
    Device& device = services.device;
    write(std::string("network ") + (device.online() ? "online" : "offline"));
    write("memory " + std::to_string(device.systemMemoryMB()));
    for (const char* format : {"interstitial", "rewarded", "appopen", "banner", "mrec"})
        if (auto f = adFormatFromScriptName(format))
            write(std::string("ads ") + format + " " + policyWords(services.ads.policy(*f)));
    write(std::string("ads autoclose ") + autoCloseWord(services.ads.autoClose()));
    write(std::string("analytics ") +
          (services.analytics.dependencyStatus() == DependencyStatus::Available ? "available" : "unavailable"));
    const std::chrono::year_month_day today = device.today();
    device.setToday(today);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    write(std::string("date ") + date);
    deviceReduced_ = runtime_.system<MotionComfort>().deviceReduced();
    if (deviceReduced_) write("motion reduce");
    // The store as the session found it: a replay starts on an empty folder.
    for (const auto& [key, value] : services.prefs.entries()) {
        if (key.empty() || key.find_first_of(" \t#\r\n") != std::string::npos) {
            std::fprintf(stderr, "record: the key \"%s\" cannot be written in a script; the replay starts without it\n",
                         key.c_str());
            continue;
        }
        if (const int* i = std::get_if<int>(&value)) write("pref int " + key + " " + std::to_string(*i));
        else write("pref float " + key + " " + number(std::get<float>(value)));
    }
    write("boot");
}

bool Recorder::key(Key key, bool down) {
    auto at = std::find(keys_.begin(), keys_.end(), key);
    if (down == (at != keys_.end())) return false;
    if (down) keys_.push_back(key);
    else keys_.erase(at);
    std::string line = "keys";
    for (Key k : keys_) line += " " + keyName(k);
    write(keys_.empty() ? "keys none" : line);
    return true;
}

void Recorder::frameRan() {
    const bool reduced = runtime_.system<MotionComfort>().deviceReduced();
    if (reduced != deviceReduced_) {
        deviceReduced_ = reduced;
        write(reduced ? "motion reduce" : "motion no-preference");
    }
    ++pendingFrames_;
}

void Recorder::adEnded(bool watchedThrough) { write(watchedThrough ? "ad reward" : "ad skip"); }

void Recorder::finish() {
    // The frames (and a hold) still owed are written by the line that follows them.
    write("# end of the session");
}

Recorder::Held* Recorder::held(int pointer) {
    for (Held& h : pointers_)
        if (h.pointer == pointer) return &h;
    return nullptr;
}

std::string Recorder::pathOf(const Object& o) {
    std::string path = o.path();
    // The driver finds an object by its path: where a name repeats among
    // siblings, the first of them answers, which may not be this one.
    if (runtime_.find(path) != &o && std::find(warnedPaths_.begin(), warnedPaths_.end(), path) == warnedPaths_.end()) {
        warnedPaths_.push_back(path);
        std::fprintf(stderr, "record: %s names more than one object; the replay may reach another\n", path.c_str());
    }
    return path;
}

void Recorder::sliderMoved(const Held& h, float before) {
    const Slider* s = h.slider.get();
    if (s && s->value() != before) write("slider " + h.sliderPath + " " + number(s->value()));
}

void Recorder::stickMoved(const Held& h, Vec2 before) {
    const ThumbStick* s = h.stick.get();
    if (!s) return;
    Vec2 now = s->value();
    if (!sameBits(now, before)) write("stick " + stickWords(now));
}

void Recorder::pointer(PointerPhase phase, Vec2 p, int pointer, const std::function<void()>& route) {
    auto& router = runtime_.system<PointerRouter>();
    if (phase == PointerPhase::Down && isTouchPointer(pointer) && !runtime_.input().touchSeen()) {
        write("touch");
        // As the routing's first step does: a stick waiting for a touch takes
        // this very finger, so the press is looked at as the routing will.
        runtime_.input().noteTouch();
    }

    // What this pointer held, and how its release will end: the routing ends
    // it on the pointer's release, and on a second press without one.
    Held ending;
    bool ends = false, over = false, buttonHeld = false;
    if (Held* h = held(pointer); h && phase != PointerPhase::Move) {
        ending = *h;
        pointers_.erase(pointers_.begin() + (h - pointers_.data()));
        ends = true;
        if (Button* b = ending.button.get()) {
            buttonHeld = b->held();
            over = router.hitTest(p).button == b;
        }
    }
    // What a press takes: as the routing picks it.
    Held starting;
    starting.pointer = pointer;
    bool starts = false, holds = false;
    if (phase == PointerPhase::Down) {
        PointerHit hit = router.hitTest(p);
        if (hit.button && !hit.button->held()) {
            starting.button = Ref<Button>(hit.button);
            starting.buttonPath = pathOf(hit.button->object());
        }
        if (hit.slider) {
            starting.slider = Ref<Slider>(hit.slider);
            starting.sliderPath = pathOf(hit.slider->object());
        }
        if (hit.stick && !hit.stick->held()) starting.stick = Ref<ThumbStick>(hit.stick);
        holds = static_cast<bool>(starting.button);
        starts = holds || starting.slider || starting.stick;
    }
    Held* moving = phase == PointerPhase::Move ? held(pointer) : nullptr;

    auto sliderValue = [](const Held& h) { return h.slider ? h.slider.get()->value() : 0.0f; };
    auto stickValue = [](const Held& h) { return h.stick ? h.stick.get()->value() : Vec2{}; };
    const float endSlider = ends && ending.slider ? sliderValue(ending) : 0;
    const Vec2 endStick = ends && ending.stick ? stickValue(ending) : Vec2{};
    const float startSlider = starts && starting.slider ? sliderValue(starting) : 0;
    const Vec2 startStick = starts && starting.stick ? stickValue(starting) : Vec2{};
    const float moveSlider = moving && moving->slider ? sliderValue(*moving) : 0;
    const Vec2 moveStick = moving && moving->stick ? stickValue(*moving) : Vec2{};

    route();

    // In the routing's own order: the release first, then the press; within
    // each the slider, the stick, the button (a press: the button first).
    if (ends) {
        sliderMoved(ending, endSlider);
        stickMoved(ending, endStick);
        // The routing releases the button only while it is there to hear it.
        if (buttonHeld && ending.button) write((over ? "release " : "cancel ") + ending.buttonPath);
    }
    if (starts) {
        // Written even if its own press handler destroyed it: the press was made.
        if (holds) write("hold " + starting.buttonPath);
        sliderMoved(starting, startSlider);
        stickMoved(starting, startStick);
        pointers_.push_back(std::move(starting));
    }
    if (moving) {
        // The routing may have run handlers that pressed again: find it anew.
        if (Held* h = held(pointer)) {
            sliderMoved(*h, moveSlider);
            stickMoved(*h, moveStick);
        }
    }
}

}  // namespace engine::driver
