// Plays the game as a restless player would, in a real window (--window, under
// a virtual X screen) or on the null backend, and records the session: it
// clicks, taps and drags off the buttons on screen, holds walking keys, steers
// the on-screen stick with a finger, drags sliders and closes full-screen ads,
// early or watched through. Its choices come from its own seeded generator, so
// a run is repeatable, but nothing of it reaches the recording except the
// input the window delivered. The replay tests compare the session's hash with
// its headless replay's.
//
//   session_bot --data-dir DIR --record FILE [--seconds S] [--bot-seed N] [--seed N] [--scenes DIR] [--window]
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window_app.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/services/test_ad_network.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/slider.h"
#include "engine/ui/thumb_stick.h"
#include "platform/null_backend.h"

namespace {

using engine::Key;
using engine::Vec2;
using engine::platform::PointerPhase;
using engine::platform::WindowBackend;

constexpr int kMouse = engine::kMousePointer;
constexpr int kFinger = engine::kFirstTouchPointer;  // taps
constexpr int kThumb = engine::kFirstTouchPointer + 1;  // the stick

class Bot {
public:
    Bot(std::uint64_t seed, long long frames) : state_(seed * 2654435761u + 1), limit_(frames) {}

    // Between two frames: the events due now. False once the session is over.
    bool step(const engine::platform::WindowEvents& events) {
        events_ = &events;
        if (frame_ >= limit_) return false;
        for (std::size_t i = 0; i < due_.size();) {
            if (due_[i].frame <= frame_) {
                auto act = std::move(due_[i].act);
                due_.erase(due_.begin() + static_cast<long>(i));
                act();
            } else {
                ++i;
            }
        }
        if (due_.empty() && frame_ >= next_) decide();
        ++frame_;
        return true;
    }

private:
    struct Due {
        long long frame;
        std::function<void()> act;
    };

    unsigned roll(unsigned n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state_ >> 33) % n);
    }
    void at(long long inFrames, std::function<void()> act) { due_.push_back({frame_ + inFrames, std::move(act)}); }
    void pointer(PointerPhase phase, Vec2 p, int id) const {
        if (events_->pointer) events_->pointer(phase, p, id);
    }
    void key(Key k, bool down) const {
        if (events_->key) events_->key(k, down);
    }

    void decide() {
        engine::Runtime& rt = engine::Runtime::current();
        auto& router = rt.system<engine::PointerRouter>();
        const Vec2 screen = router.screenSize();
        auto* ads = dynamic_cast<engine::TestAdNetwork*>(rt.services().ads);
        if (ads && ads->showingAd()) {
            // Closed early now and then, watched through otherwise.
            Vec2 close = engine::adCloseButtonRect(screen, rt.system<engine::SafeArea>().pixelsPerCss()).center();
            long long wait = roll(3) == 0 ? 20 : static_cast<long long>(engine::TestAdNetwork::kWatchSeconds * 60) + 10;
            at(wait, [this, close] { pointer(PointerPhase::Down, close, kMouse); });
            at(wait + 2, [this, close] { pointer(PointerPhase::Up, close, kMouse); });
            next_ = frame_ + wait + 5;
            return;
        }
        unsigned r = roll(100);
        // Where the stick is on screen, the player mostly walks.
        if (r < 40 && steer(rt, screen, false)) return;
        r = roll(100);
        if (r < 45 && clickSomething(rt, screen)) return;
        if (r < 65) return walk();
        if (r < 85 && steer(rt, screen, true)) return;
        if (r < 90 && slide(rt, screen)) return;
        next_ = frame_ + 20 + roll(100);
    }

    bool clickSomething(engine::Runtime& rt, Vec2 screen) {
        auto& router = rt.system<engine::PointerRouter>();
        std::vector<Vec2> targets, onward;
        for (const engine::UiElement& e : engine::layoutUi(rt, screen)) {
            auto* b = e.layout ? e.object->get<engine::Button>() : nullptr;
            if (!b || !b->canReceive() || !(e.placement.rect.width > 0)) continue;
            // Leaving the game or its consent is the end of a session, not a part of it.
            const std::string& name = e.object->name();
            if (name.find("Reject") != std::string::npos || name.find("Yes") != std::string::npos ||
                name.find("Quit") != std::string::npos || name.find("Exit") != std::string::npos)
                continue;
            Vec2 c = e.placement.rect.center();
            if (router.hitTest(c).button != b) continue;
            targets.push_back(c);
            for (const char* word : {"Play", "Ok", "OK", "Claim", "Accept", "Next", "Start", "Level", "Continue"})
                if (name.find(word) != std::string::npos) {
                    onward.push_back(c);
                    break;
                }
        }
        if (targets.empty()) return false;
        // Mostly on towards a level (a short session reaches the stick), now
        // and then anything at all.
        Vec2 p = targets[roll(static_cast<unsigned>(targets.size()))];
        if (!onward.empty() && roll(5) < 3) p = onward[roll(static_cast<unsigned>(onward.size()))];
        int id = roll(3) == 0 ? kFinger : kMouse;
        long long hold = roll(4);  // 0: down and up in one gap, a tap
        // Now and then the pointer slides off before it lets go: no click.
        Vec2 up = roll(10) == 0 ? Vec2{2, 2} : p;
        at(0, [this, p, id] { pointer(PointerPhase::Down, p, id); });
        if (up.x != p.x) at(hold, [this, up, id] { pointer(PointerPhase::Move, up, id); });
        at(hold, [this, up, id] { pointer(PointerPhase::Up, up, id); });
        next_ = frame_ + hold + 10 + roll(50);
        return true;
    }

    void walk() {
        static constexpr Key kWalk[] = {Key::W, Key::A, Key::S, Key::D, Key::Up, Key::Down, Key::Left, Key::Right};
        Key k = kWalk[roll(8)];
        long long length = 15 + roll(90);
        at(0, [this, k] { key(k, true); });
        // Sometimes a second key joins in, or the search key is tapped meanwhile.
        if (roll(3) == 0) {
            Key other = roll(2) ? kWalk[roll(8)] : Key::Space;
            at(length / 3, [this, other] { key(other, true); });
            at(length / 2, [this, other] { key(other, false); });
        }
        at(length, [this, k] { key(k, false); });
        next_ = frame_ + length + roll(20);
    }

    bool steer(engine::Runtime& rt, Vec2 screen, bool orTouch) {
        for (const engine::UiElement& e : engine::layoutUi(rt, screen)) {
            auto* stick = e.layout ? e.object->get<engine::ThumbStick>() : nullptr;
            if (!stick || !stick->canReceive()) continue;
            Vec2 c = e.placement.rect.center();
            float radius = stick->radius * e.placement.scale.x;
            long long length = 30 + roll(120);
            float turn = static_cast<float>(roll(628)) / 100.0f;
            at(0, [this, c] { pointer(PointerPhase::Down, c, kThumb); });
            for (long long f = 1; f < length; f += 1 + roll(3)) {
                float a = turn + static_cast<float>(f) * 0.05f;
                float reach = radius * (0.2f + static_cast<float>(roll(100)) / 80.0f);
                Vec2 p{c.x + reach * std::cos(a), c.y + reach * std::sin(a)};
                at(f, [this, p] { pointer(PointerPhase::Move, p, kThumb); });
            }
            at(length, [this, c] { pointer(PointerPhase::Up, c, kThumb); });
            next_ = frame_ + length + roll(20);
            return true;
        }
        // No stick yet: it shows once a finger has touched the screen.
        if (!orTouch) return false;
        Vec2 p{screen.x * 0.5f, screen.y * 0.5f};
        at(0, [this, p] { pointer(PointerPhase::Down, p, kFinger); });
        at(1, [this, p] { pointer(PointerPhase::Up, p, kFinger); });
        next_ = frame_ + 10;
        return true;
    }

    bool slide(engine::Runtime& rt, Vec2 screen) {
        for (const engine::UiElement& e : engine::layoutUi(rt, screen)) {
            auto* s = e.layout ? e.object->get<engine::Slider>() : nullptr;
            if (!s || !s->canReceive()) continue;
            const engine::PixelRect& r = e.placement.rect;
            float from = r.x + r.width * static_cast<float>(roll(100)) / 100.0f;
            float to = r.x + r.width * static_cast<float>(roll(100)) / 100.0f;
            float y = r.y + r.height * 0.5f;
            at(0, [this, from, y] { pointer(PointerPhase::Down, {from, y}, kMouse); });
            for (int f = 1; f <= 8; ++f) {
                float x = from + (to - from) * static_cast<float>(f) / 8.0f;
                at(f, [this, x, y] { pointer(PointerPhase::Move, {x, y}, kMouse); });
            }
            at(9, [this, to, y] { pointer(PointerPhase::Up, {to, y}, kMouse); });
            next_ = frame_ + 20;
            return true;
        }
        return false;
    }

    std::uint64_t state_;
    long long limit_;
    long long frame_ = 0;
    long long next_ = 0;
    std::vector<Due> due_;
    const engine::platform::WindowEvents* events_ = nullptr;
};

// A backend that passes everything to the real one and adds the bot's events
// as the window's own, between frames.
class BotBackend final : public WindowBackend {
public:
    BotBackend(std::unique_ptr<WindowBackend> inner, Bot bot) : inner_(std::move(inner)), bot_(std::move(bot)) {}

    bool open(const engine::platform::WindowConfig& c, std::string& error) override { return inner_->open(c, error); }
    bool hasGraphics() const override { return inner_->hasGraphics(); }
    GlLookup glLookup() const override { return inner_->glLookup(); }
    void setEvents(engine::platform::WindowEvents events) override {
        events_ = events;
        inner_->setEvents(std::move(events));
    }
    engine::platform::FramebufferSize framebufferSize() const override { return inner_->framebufferSize(); }
    float pixelsPerCss() const override { return inner_->pixelsPerCss(); }
    void pollEvents() override {
        inner_->pollEvents();
        if (!bot_.step(events_)) inner_->requestClose();
    }
    void present() override { inner_->present(); }
    void setSwapInterval(int frames) override { inner_->setSwapInterval(frames); }
    bool closeRequested() const override { return inner_->closeRequested(); }
    void requestClose() override { inner_->requestClose(); }
    double seconds() const override { return inner_->seconds(); }
    void sleepFor(double s) override { inner_->sleepFor(s); }
    void run(const std::function<bool()>& frame) override { inner_->run(frame); }

private:
    std::unique_ptr<WindowBackend> inner_;
    Bot bot_;
    engine::platform::WindowEvents events_;
};

bool whole(const char* text, std::uint64_t& out) {
    std::string s = text;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
    engine::app::WindowRunOptions options;
    options.title = "Peekaboo House";
    options.sceneDir = PEEKABOO_SCENE_DIR;
    options.firstScene = "Splash";
    options.hash = true;
    std::uint64_t seconds = 60, botSeed = 1;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--window") window = true;
        else if (a == "--data-dir" && more) options.dataDir = argv[++i];
        else if (a == "--record" && more) options.record = argv[++i];
        else if (a == "--scenes" && more) options.sceneDir = argv[++i];
        else if (a == "--seconds" && more && whole(argv[++i], seconds)) continue;
        else if (a == "--bot-seed" && more && whole(argv[++i], botSeed)) continue;
        else if (a == "--seed" && more && whole(argv[++i], options.seed)) continue;
        else {
            std::fprintf(stderr, "usage: session_bot --data-dir DIR --record FILE [--seconds S] [--bot-seed N] [--seed N] "
                                 "[--scenes DIR] [--window]\n");
            return 2;
        }
    }
    if (options.dataDir.empty() || options.record.empty()) {
        std::fprintf(stderr, "session_bot: --data-dir and --record are needed\n");
        return 2;
    }
    std::unique_ptr<WindowBackend> inner;
    if (window) {
        // Small, so that a software renderer draws it quickly; the session is
        // laid out for that size, and the replay needs only the paths.
        options.width = 800;
        options.height = 450;
        inner = engine::platform::makeDesktopBackend();
    }
    else inner = std::make_unique<engine::platform::NullBackend>();
    Bot bot(botSeed, static_cast<long long>(seconds) * 60);
    return engine::app::playInWindow(options, std::make_unique<BotBackend>(std::move(inner), std::move(bot)));
}
