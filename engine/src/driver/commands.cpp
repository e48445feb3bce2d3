// The driver's command table: every command a script may use, with its usage,
// its help line, how its words parse and how the driver runs it.
//
// Index:
//   Limits          the ranges a line's numbers must keep
//   Shared parsers  the forms several commands take (no words, one path)
//   Longer ones     parsers and handlers too long to sit in the table
//   The table       one entry a command, in Op order
#include "driver/commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

#include "driver/progress_commands.h"
#include "driver/random_player.h"
#include "driver/state_dump.h"
#include "driver/session.h"
#include "render/gl/font_atlas.h"
#include "render/gl/ui_mesh.h"
#include "engine/anim/motion_comfort.h"
#include "engine/scene_event.h"
#include "engine/services/device.h"
#include "engine/services/reward_calendar.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_3d.h"
#include "engine/ui/thumb_stick.h"

namespace engine::driver {
namespace {

// --- Limits ------------------------------------------------------------------

// The longest stretch one `wait` or `frames` line may run: a day of game time.
// Longer is a typo, and would hold a bot or CI for hours.
constexpr double kMaxWaitSeconds = 24 * 60 * 60;
// The same day in frames, at the 60 a second that `wait` multiplies by: 86400 * 60 = 5184000. Both
// limits must use one rate, or `frames` and `wait` would allow different stretches.
constexpr long long kMaxFrames = static_cast<long long>(kMaxWaitSeconds) * 60;
// Memory the device may report, in MB: up to 1 TiB.
constexpr long long kMaxMemoryMB = 1 << 20;
// Ad failures queued by one `ads FORMAT fail N` line.
constexpr long long kMaxAdFailures = 1000000;

// The names keyFromName reads, as the keys help and its error list them.
constexpr std::string_view kKeyNames = "up, down, left, right, w, a, s, d, space, enter, escape";

// --- Shared parsers ----------------------------------------------------------

void noWords(const ScriptLine& line, Command&) { line.need(1); }

// The count of 2 takes in the command word itself, so line[1] is the path. The path is only stored
// here; the handler looks it up when the command runs, so a script may name an object that does
// not exist while the script is being parsed.
void onePath(const ScriptLine& line, Command& c) {
    line.need(2);
    c.text = line[1];
}

// --- Longer ones -------------------------------------------------------------

std::string formatFloat(double v) {
    // Floats always show a decimal point, so 1.0 reads apart from the int 1.
    char buf[64];
    // Nine significant digits are enough to tell any two floats apart, so a printed preference can
    // be read back to the same value. The price is that 0.1f shows as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    std::string s = buf;
    // A point or an exponent already marks a float, and the n catches nan and inf, which must not
    // become "inf.0". A value of 2 prints as "2" and leaves here as "2.0".
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Keeps CLASS.OPERATION whole in text and the raw argument in text2. Nothing is converted yet,
// since the argument's type depends on the operation, which runCall looks up. hasArg is set apart
// from text2 so that an argument that is an empty text still counts as given.
void parseCall(const ScriptLine& line, Command& c) {
    if (line.size() < 2) line.failUsage();
    const std::string& name = line[1];
    // Only the ends and the presence of a dot are checked. runCall splits at the first dot, so
    // "A.B.C" would look for operation "B.C" on class "A".
    if (name.find('.') == std::string::npos || name.front() == '.' || name.back() == '.')
        line.fail("call names CLASS.OPERATION, found \"" + name + "\"");
    c.text = name;
    if (line.size() > 2) {
        // The argument is the rest of the line, so texts may hold spaces.
        std::string_view raw = line.text();
        // The first match is the name itself and not part of the command word, because the name
        // holds a dot and "call" does not.
        std::string_view rest = raw.substr(raw.find(name) + name.size());
        // A # starts a comment only after a space: "Level#2" stays whole, while "Level #2" is cut
        // to "Level".
        auto hash = rest.find(" #");
        if (hash != std::string_view::npos) rest = rest.substr(0, hash);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
        // Quotes come off after the trim, so spaces inside them survive. The size test keeps a
        // lone quote mark from being taken as both the opening and the closing one.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
        c.text2 = std::string(rest);
        c.hasArg = true;
    }
}

// The argument of `call` as the operation takes it.
Value callArgument(const OpInfo& op, const Command& c, Session& session) {
    // Text from the line becomes the type the operation declares. A mismatch throws before runCall
    // has looked for the target, so no operation runs with a half-read argument.
    const std::string& a = c.text2;
    // It throws on every call; the Value return type is there so that the cases below can write
    // `return bad(...)`.
    auto bad = [&](const char* wanted) -> Value {
        throw DriverError(c.text + " takes " + std::string(wanted) + ", found \"" + a + "\"");
    };
    if (op.arg == ArgType::None) {
        if (c.hasArg) throw DriverError(c.text + " takes no argument");
        return {};
    }
    // An absent argument is refused here, so the cases below need not tell it from an empty one.
    if (!c.hasArg) throw DriverError(c.text + " takes an argument (" + argTypeName(op.arg) + ")");
    switch (op.arg) {
        case ArgType::Int: {
            char* end = nullptr;
            long v = std::strtol(a.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so *end is non-zero for "12x".
            // For an empty text *end is zero, hence the separate test. The range test matters
            // where long has 64 bits: 3000000000 parses, and would change value in the cast to
            // int.
            if (!end || *end || a.empty() || v < INT32_MIN || v > INT32_MAX) return bad("a whole number");
            return static_cast<int>(v);
        }
        case ArgType::Float: {
            char* end = nullptr;
            float v = std::strtof(a.c_str(), &end);
            // isfinite turns away "nan" and "inf", which strtof accepts as numbers, and also
            // values too large for a float, such as 1e50, which come back as infinity.
            if (!end || *end || a.empty() || !std::isfinite(v)) return bad("a number");
            return v;
        }
        case ArgType::Bool:
            if (a == "true" || a == "1") return true;
            if (a == "false" || a == "0") return false;
            return bad("true or false");
        case ArgType::String: return a;
        // The argument is a path, looked up at the moment of the call. The Value refers to the
        // object through a Ref.
        case ArgType::Object: return Ref<Object>(&session.objectAt(a));
        case ArgType::None: break;
    }
    return {};
}

// The checks run from cheap to costly: class, operation, argument, then the one instance. A
// misspelt name or a bad argument is therefore reported even when no instance is loaded.
void runCall(Session& session, const Command& c) {
    session.needBoot();
    auto dot = c.text.find('.');
    std::string className = c.text.substr(0, dot), opName = c.text.substr(dot + 1);
    const ClassInfo* type = ClassInfo::find(className);
    // The isA test limits `call` to components. The class that carries SetActive is defined
    // without a parent, outside the component tree, so it is answered as an unknown class.
    if (!type || !type->isA(Component::staticClass())) throw DriverError("unknown class " + className);
    const OpInfo* op = type->op(opName);
    if (!op) throw DriverError("unknown operation " + c.text);
    Value arg = callArgument(*op, c, session);
    // The callback only words the answer for a count other than one, for example "3 instances of
    // Door".
    Component& target = session.theOne(*type, [&](std::size_t found) {
        return found == 0 ? "no " + className : std::to_string(found) + " instances of " + className;
    });
    // As a scene event would: an error inside the operation is logged, the run goes on.
    session.runtime().guarded(target, op->name.c_str(), [&] { op->invoke(target, arg); });
}

// The length is tested first because words 1 and 2 are read below. The exact length depends on the
// policy: `ads rewarded fail 3` has four words, `ads rewarded nofill` has three.
void parseAds(const ScriptLine& line, Command& c) {
    if (line.size() < 3) line.failUsage();
    line.oneOf(1, {"interstitial", "rewarded", "appopen", "banner", "mrec"});
    line.oneOf(2, {"fill", "nofill", "fail", "fail-display"});
    c.text = line[1];
    c.text2 = line[2];
    if (line[2] == "fail") {
        // The count is required, so `ads banner fail` alone is refused and not read as some
        // default number of failures.
        line.need(4);
        if (!line.count(3, c.number, kMaxAdFailures))
            line.fail("fail takes a count, 0 to " + std::to_string(kMaxAdFailures));
    } else {
        // The other policies take no number, so a stray one, as in `ads banner fill 3`, is an
        // error and is not silently dropped.
        line.need(3);
    }
}

// press, hold, release and cancel.
void runButton(Session& session, const Command& c) {
    // One handler serves four commands, told apart by c.op. All four need a Button on the object;
    // after that press and hold ask for an active object, while release and cancel ask for a
    // button that is held.
    session.needBoot();
    Object& o = session.objectAt(c.text);
    auto* button = o.get<Button>();
    if (!button) throw DriverError(c.text + " has no button");
    // Release and cancel skip this test so that a button whose object was switched off while it
    // was held can still be let go.
    if (c.op != Op::Release && c.op != Op::Cancel && !o.activeInHierarchy()) throw DriverError(c.text + " is not active");
    if (c.op == Op::Press) {
        button->click();
    } else if (c.op == Op::Hold) {
        // The button stays down when this returns. A later release or cancel line ends the hold,
        // and frames run in between see it held.
        button->pointerDown();
    } else {
        if (!button->held()) throw DriverError(c.text + " is not held");
        // Both end the hold; they differ in where the pointer is. pointerUpOutside is the end
        // without a click, pointerUp the ordinary one.
        if (c.op == Op::Cancel) button->pointerUpOutside();
        else button->pointerUp();
    }
}

void runClaimDaily(Session& session, const Command&) {
    session.needBoot();
    auto& calendar = session.theOne<RewardCalendar>([](std::size_t found) -> std::string {
        return found == 0 ? "no daily reward calendar" : "more than one daily reward calendar";
    });
    // Declared outside the callback because guarded is handed a callable, and the result has to be
    // read after it returns.
    std::optional<int> day;
    session.runtime().guarded(calendar, "Claim", [&] { day = calendar.Claim(); });
    if (!day) session.say("claim-daily: nothing to claim today");
}

// Every name is checked while parsing, so a typo is reported against its line. The words are
// stored as text, and runKeys turns them into keys.
void parseKeys(const ScriptLine& line, Command& c) {
    if (line.size() < 2) line.failUsage();
    // Leaves c.words empty, which runKeys reads as "hold nothing" and releases every held key.
    // This holds only when none is the sole word; in `keys w none` it is looked up like any other
    // key name.
    if (line.size() == 2 && line[1] == "none") return;
    for (std::size_t k = 1; k < line.size(); ++k) {
        if (!keyFromName(line[k]))
            line.fail("unknown key \"" + line[k] + "\"; keys are " + std::string(kKeyNames) + " (or keys none)");
        c.words.push_back(line[k]);
    }
}

// Moves from the keys held now to the keys wanted by touching only the difference. With up and w
// held, `keys w d` releases up, presses d and leaves w alone, so w gets no second press.
void runKeys(Session& session, const Command& c) {
    session.needBoot();
    std::vector<Key> want;
    // Repeats are dropped, so `keys w w` presses w once and heldKeys never lists a key twice.
    for (const std::string& name : c.words)
        if (auto k = keyFromName(name); k && std::find(want.begin(), want.end(), *k) == want.end()) want.push_back(*k);
    auto holds = [](const std::vector<Key>& keys, Key k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
    Input& input = session.runtime().input();
    // Releases go before presses, so keys from the old set that are no longer wanted are up before
    // the new ones go down.
    for (Key k : session.heldKeys)
        if (!holds(want, k)) input.releaseKey(k);
    for (Key k : want)
        if (!holds(session.heldKeys, k)) input.pressKey(k);
    // Must come last: both loops above compare against the old set. The next `keys` line starts
    // from what is stored here.
    session.heldKeys = std::move(want);
}

void runStick(Session& session, const Command& c) {
    session.needBoot();
    auto& stick = session.theOne<ThumbStick>([](std::size_t found) {
        return found == 0 ? std::string("no on-screen stick") : std::to_string(found) + " on-screen sticks";
    });
    Vec2 v{static_cast<float>(c.number), static_cast<float>(c.number2)};
    // Letting go is handled before the active test, so `stick 0 0` also works once the stick's
    // object has been switched off.
    if (v.x == 0 && v.y == 0) {
        stick.release();
        return;
    }
    if (!stick.object().activeInHierarchy()) throw DriverError(stick.object().path() + " is not active");
    // As a finger would: the game learns it runs on a touch screen.
    session.runtime().input().noteTouch();
    stick.holdAt(v);
}

// There is no boot check, so a picture can be taken before `boot`; what it does need is a window
// and its host.
void runScreenshot(Session& session, const Command& c) {
    const DriverOptions& options = session.options();
    if (!options.window || !options.windowHost) throw DriverError("screenshot needs a window (run without --headless)");
    // The parser let only plainName names through, so there is no slash or dot in c.text and the
    // file lands directly in the data folder.
    std::string file = c.text + ".png";
    try {
        options.windowHost->screenshot(options.dataDir / file);
    } catch (const std::exception& e) {
        // Whatever the window host throws becomes a DriverError, the kind the other handlers use,
        // with the cause kept in the text.
        throw DriverError(std::string("screenshot failed: ") + e.what());
    }
    session.say("screenshot " + file);
}

// A screenshot's name or a dump's label: letters, digits, - and _.
bool plainName(const std::string& name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_')) return false;
    // The loop passes an empty name without looking at anything, so emptiness is tested on its
    // own.
    return !name.empty();
}

// The label is optional. Without one c.text stays empty, and the header line ends after the screen
// size.
void parseWidgets(const ScriptLine& line, Command& c) {
    if (line.size() > 2) line.failUsage();
    if (line.size() == 2) {
        if (!plainName(line[1])) line.fail("a widgets label is letters, digits, - and _");
        c.text = line[1];
    }
}

// Rounds to the nearest whole pixel, halves away from zero: 12.5 becomes 13 and -0.5 becomes -1.
std::string pixels(float v) { return std::to_string(std::lround(v)); }

std::string rectWords(const PixelRect& r, char between) {
    return pixels(r.x) + between + pixels(r.y) + between + pixels(r.width) + between + pixels(r.height);
}

// The layout dump: a header with the screen's size, one line a widget in draw
// order, then the ad units. Text lines carry the font size in pixels and the
// box the letters fill (ink), measured with the game's font.
void runWidgets(Session& session, const Command& c) {
    session.needBoot();
    Runtime& rt = session.runtime();
    Vec2 screen = rt.system<PointerRouter>().screenSize();
    session.say("widgets " + pixels(screen.x) + "x" + pixels(screen.y) + (c.text.empty() ? "" : " " + c.text));
    auto elements = layoutUi(rt, screen);
    const gfx::FontAtlas* font = session.font();
    // One size for each element, in the same order, and empty when there is no font. The loop
    // below skips elements but still counts them, because sizes[index] must belong to
    // elements[index].
    const std::vector<float> sizes = font ? gfx::labelSizes(elements, *font) : std::vector<float>();
    for (std::size_t index = 0; index < elements.size(); ++index) {
        const UiElement& e = elements[index];
        if (!e.layout) continue;
        const PixelRect& r = e.placement.rect;
        // Written as "not greater than zero" so that a NaN width or height is skipped along with
        // zero and negative ones.
        if (!(r.width > 0) || !(r.height > 0)) continue;
        Object& o = *e.object;
        std::string line = "widget " + o.path() + " " + rectWords(r, ' ');
        auto* label = o.get<Text>();
        if (label && !label->text.empty() && label->color.a > 0) {
            // With no font loaded the size is the label's own, scaled by the placement's height
            // factor, and the line carries no ink box.
            float size = font ? sizes[index] : label->fontSize * e.placement.scale.y;
            char buf[32];
            std::snprintf(buf, sizeof buf, " text=%.1f", static_cast<double>(size));
            line += buf;
            if (label->caption) line += " caption";
            if (font) {
                gfx::TextBlock block = gfx::layoutText(*font, label->text, size, r.width);
                float w = block.width(), h = block.height();
                // The ink box is the text block centred in the widget both ways. A 120 pixel wide
                // block in a widget at x 100, 200 wide, starts at 100 + (200 - 120) / 2 = 140. A
                // block larger than its widget gives a start outside it.
                line += " ink=" + rectWords({r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h}, ',');
            }
        }
        auto* image = o.get<Image>();
        if (image && image->color.a > 0) line += " image";
        auto* button = o.get<Button>();
        auto* slider = o.get<Slider>();
        auto* stick = o.get<ThumbStick>();
        // "button" marks anything that would take a press now, sliders and sticks included. A
        // Button that cannot receive input is still listed as a widget, but without this word.
        if ((button && button->canReceive()) || (slider && slider->canReceive()) || (stick && stick->canReceive()))
            line += " button";
        if (e.layout->backdrop) line += " backdrop";
        if (o.get<AdSlot>()) line += " slot";
        session.say(line);
    }
    // Ad units are placed against the same elements and screen size as the lines above, so all the
    // rectangles in one dump belong to one layout.
    for (const PlacedAdUnit& ad : placeAdUnits(rt, screen, elements))
        session.say("ad " + ad.format + " " + rectWords(ad.rect, ' '));
}

// What the device is set to draw and how fast, as the renderer and the window read it.
void runDevice(Session& s, const Command&) {
    // Reads only the device service, so it works before `boot` as well.
    const Device& d = s.services().device;
    const QualitySettings& q = d.qualitySettings();
    char buf[160];
    s.say("device quality=" + std::to_string(d.qualityLevel()) + " (" + Device::qualityName(d.qualityLevel()) + ")");
    if (q.shadows)
        std::snprintf(buf, sizeof buf, "on map=%d filter=%s", q.shadowMapSize, q.softShadows ? "soft" : "hard");
    else std::snprintf(buf, sizeof buf, "off");
    s.say(std::string("device shadows=") + buf);
    // buf is reused here; the shadows line has already been said, so its text is no longer needed.
    std::snprintf(buf, sizeof buf, "render-scale=%g particles=%g antialiasing=%d props=",
                  static_cast<double>(q.renderScale), static_cast<double>(q.particleShare), q.antialiasing);
    std::string props = "all";
    // A distance of zero or less means no limit, which is shown as "all" and not as "0m".
    if (q.propDistance > 0) {
        char metres[32];
        std::snprintf(metres, sizeof metres, "%gm", static_cast<double>(q.propDistance));
        props = metres;
    }
    s.say(std::string("device ") + buf + props);
    // The two named values are compared first, since they are special settings and not a number of
    // seconds. Anything else is printed as seconds.
    std::string sleep = d.sleepTimeout() == Device::kNeverSleep    ? "never"
                        : d.sleepTimeout() == Device::kSystemSleep ? "system"
                                                                    : std::to_string(d.sleepTimeout()) + "s";
    std::string fps = d.targetFrameRate() > 0 ? std::to_string(d.targetFrameRate()) : "platform";
    s.say("device target-fps=" + fps + " vsync=" + std::to_string(d.vSyncCount()) + " sleep=" + sleep);
}

// `date YYYY-MM-DD`: a real calendar day from 1970 to 9999, four, two and two
// digits, kept as days since 1970-01-01.
void parseDate(const ScriptLine& line, Command& c) {
    line.need(2);
    const std::string& w = line[1];
    // Reads exactly n digits from a fixed place and refuses signs and spaces. It indexes w without
    // a bounds check, so it may be called only once the length is known to be 10.
    auto digits = [&](std::size_t from, std::size_t n, unsigned& out) {
        out = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
            out = out * 10 + static_cast<unsigned>(w[i] - '0');
        }
        return true;
    };
    unsigned y = 0, m = 0, d = 0;
    // The order matters: && stops at the first failure, so w[4], w[7] and the digits are read only
    // when the text has all ten characters.
    bool ok = w.size() == 10 && w[4] == '-' && w[7] == '-' && digits(0, 4, y) && digits(5, 2, m) && digits(8, 2, d);
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(y)}, std::chrono::month{m},
                                           std::chrono::day{d}};
    // date.ok() refuses days that fit the pattern but not the calendar: 2023-02-29 and month 13
    // fail, 2024-02-29 passes. When the pattern itself failed, the date was built from zeros or
    // partial values, and ok stops it here.
    if (!ok || !date.ok() || y < 1970) line.fail("date takes a calendar day as YYYY-MM-DD (1970 on), found \"" + w + "\"");
    // 1970-01-01 gives 0 and 2000-01-01 gives 10957. The last day, 9999-12-31, gives 2932896,
    // which a double holds exactly and which fits the int that runDate casts to.
    c.number = static_cast<double>(std::chrono::sys_days{date}.time_since_epoch().count());
}

void runDate(Session& s, const Command& c) {
    s.services().device.setToday(std::chrono::year_month_day{
        std::chrono::sys_days{std::chrono::days{static_cast<int>(c.number)}}});
}

// The seed is parsed and then written out again, so "007" becomes "7" and runSeed can compare
// plain texts. It is kept as text because a double holds whole numbers exactly only up to 2^53,
// and a seed may use all 64 bits.
void parseSeed(const ScriptLine& line, Command& c) {
    line.need(2);
    const std::string& w = line[1];
    std::uint64_t seed = 0;
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), seed);
    // ec reports a text with no number or one beyond 64 bits; the ptr test catches leftovers, as
    // in "12x".
    if (ec != std::errc() || ptr != w.data() + w.size()) line.fail("seed takes a whole number, found \"" + w + "\"");
    c.text = std::to_string(seed);
}

// A recording replays only with the seed it was played with: any other would
// let the babies hide elsewhere and the inputs miss, so the run stops here.
void runSeed(Session& s, const Command& c) {
    std::string ours = std::to_string(s.options().seed);
    if (ours != c.text)
        throw DriverError("the script was recorded with seed " + c.text + ", this run has seed " + ours +
                          " (run it with --seed " + c.text + ")");
}

void parseSlider(const ScriptLine& line, Command& c) {
    line.need(3);
    c.text = line[1];
    if (!line.number(2, c.number)) line.fail("slider takes a value, found \"" + line[2] + "\"");
}

// As a drag to that value: the slider's value changes and its event fires.
void runSlider(Session& s, const Command& c) {
    s.needBoot();
    Object& o = s.objectAt(c.text);
    auto* slider = o.get<Slider>();
    if (!slider) throw DriverError(c.text + " has no slider");
    // Stricter than a look at the object alone: a slider that is active but not interactable is
    // refused too, as a finger could not move it.
    if (!slider->canReceive()) throw DriverError(c.text + " is not active or not interactable");
    slider->setValue(static_cast<float>(c.number));
}

// The device's reduced-motion setting, in a browser's words for it.
void parseMotion(const ScriptLine& line, Command& c) {
    line.need(2);
    if (line[1] != "reduce" && line[1] != "no-preference") line.fail("motion takes reduce or no-preference");
    c.text = line[1];
}

void runMotion(Session& s, const Command& c) {
    // No boot check, so a script can choose the setting before the first scene starts.
    s.runtime().system<MotionComfort>().setDeviceReduced(c.text == "reduce");
}

// --- The table ---------------------------------------------------------------

constexpr CommandEntry kCommands[] = {
    {Op::Network, "network", "network online|offline", "device reachability, before boot",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         line.oneOf(1, {"online", "offline"});
         c.text = line[1];
     },
     [](Session& s, const Command& c) {
         s.services().device.setReachability(c.text == "online" ? Reachability::ViaLocalArea
                                                                : Reachability::NotReachable);
     }},
    {Op::Memory, "memory", "memory MB", "system memory the device reports",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         // count accepts 0, but a device with no memory makes no sense here, so zero is refused
         // separately.
         if (!line.count(1, c.number, kMaxMemoryMB) || c.number <= 0)
             line.fail("memory takes a size in MB, 1 to " + std::to_string(kMaxMemoryMB));
     },
     [](Session& s, const Command& c) { s.services().device.setSystemMemoryMB(static_cast<int>(c.number)); }},
    {Op::Ads, "ads", "ads interstitial|rewarded|appopen|banner|mrec fill|nofill|fail N|fail-display",
     "how that format's ads load and show", parseAds,
     [](Session& s, const Command& c) {
         auto format = adFormatFromScriptName(c.text);
         // The number goes through long long because to_string on a double would give "3.000000"
         // where the policy text needs "fail 3".
         std::string policyText =
             c.text2 == "fail" ? "fail " + std::to_string(static_cast<long long>(c.number)) : c.text2;
         auto policy = adPolicyFromScript(policyText);
         if (!format || !policy) throw DriverError("unknown ad format or policy");
         s.services().ads.setPolicy(*format, *policy);
     }},
    {Op::AdsAutoclose, "ads autoclose", "ads autoclose reward|skip|off", "how a shown full-screen ad ends by itself",
     [](const ScriptLine& line, Command& c) {
         // The command's name is itself two words, so its argument is word 2 and the whole line
         // has three.
         line.need(3);
         line.oneOf(2, {"reward", "skip", "off"});
         c.text = line[2];
     },
     [](Session& s, const Command& c) {
         auto mode = autoCloseFromScriptName(c.text);
         if (!mode) throw DriverError("unknown autoclose mode " + c.text);
         s.services().ads.setAutoClose(*mode);
     }},
    {Op::Analytics, "analytics", "analytics available|unavailable", "outcome of the dependency check",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         line.oneOf(1, {"available", "unavailable"});
         c.text = line[1];
     },
     [](Session& s, const Command& c) {
         s.services().analytics.setDependencyStatus(c.text == "available" ? DependencyStatus::Available
                                                                          : DependencyStatus::UnavailableOther);
     }},
    {Op::Pref, "pref", "pref int|float KEY VALUE", "write a preference",
     [](const ScriptLine& line, Command& c) {
         line.need(4);
         line.oneOf(1, {"int", "float"});
         c.text = line[1];
         c.text2 = line[2];
         const std::string& value = line[3];
         if (line[1] == "int") {
             // Parsed wider than the int it ends up as, so that 3000000000 is read in full and
             // refused by the range test. Numbers beyond 64 bits are caught by ec.
             long long v = 0;
             auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
             if (ec != std::errc() || ptr != value.data() + value.size() || v < INT32_MIN || v > INT32_MAX)
                 line.fail("pref int takes a whole number, found \"" + value + "\"");
             // A double holds every 32-bit integer exactly, so the handler's cast back to int
             // gives the same number.
             c.number = static_cast<double>(v);
         } else if (!line.number(3, c.number)) {
             line.fail("pref float takes a number, found \"" + value + "\"");
         }
     },
     [](Session& s, const Command& c) {
         if (c.text == "int") s.services().prefs.setInt(c.text2, static_cast<int>(c.number));
         else s.services().prefs.setFloat(c.text2, static_cast<float>(c.number));
     }},
    {Op::Boot, "boot", "boot", "start the game at the first scene", noWords,
     [](Session& s, const Command&) {
         if (s.booted) throw DriverError("the game has already booted");
         // Set before boot() runs, so code that boot() sets off already finds a booted session. It
         // also stays set if boot() throws, and a second `boot` line is then refused.
         s.booted = true;
         s.runtime().boot();
     }},
    {Op::Wait, "wait", "wait SECONDS", "run SECONDS of game time, at most a day",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         // The handler turns seconds into the nearest whole number of frames at 60 a second: 0.5
         // runs 30, 0.01 is 0.6 of a frame and runs 1, and 0.005 is 0.3 and runs none.
         if (!line.number(1, c.number) || c.number < 0 || c.number > kMaxWaitSeconds)
             line.fail("wait takes seconds, 0 to " + std::to_string(static_cast<long long>(kMaxWaitSeconds)));
     },
     [](Session& s, const Command& c) { s.runFrames(std::llround(c.number * 60.0)); }},
    {Op::Frames, "frames", "frames N", "run N frames, at most a day's",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         if (!line.count(1, c.number, kMaxFrames)) line.fail("frames takes a count, 0 to " + std::to_string(kMaxFrames));
     },
     [](Session& s, const Command& c) { s.runFrames(static_cast<long long>(c.number)); }},
    {Op::Call, "call", "call CLASS.OPERATION [ARG]", "call an operation on the one instance of CLASS", parseCall,
     runCall},
    {Op::Press, "press", "press PATH", "click a button", onePath, runButton},
    {Op::Hold, "hold", "hold PATH", "press a button down", onePath, runButton},
    {Op::Release, "release", "release PATH", "release a held button", onePath, runButton},
    {Op::Key, "key", "key up", "the up-arrow key goes down in the next frame",
     // A tap of the up arrow, as the races' key check wants; walking keys are
     // held with `keys`.
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         line.oneOf(1, {"up"}, "key up (hold other keys with keys NAME...)");
         c.text = line[1];
     },
     [](Session& s, const Command&) {
         s.needBoot();
         // This press is not entered in heldKeys, so a `keys` line that follows does not count Up
         // as held by it.
         s.runtime().input().pressKey(Key::Up);
         s.keyUpPending = true;
     }},
    {Op::Enter, "enter", "enter TRIGGER_PATH BODY_PATH", "a body enters a trigger volume in the next frame",
     [](const ScriptLine& line, Command& c) {
         line.need(3);
         c.text = line[1];
         c.text2 = line[2];
     },
     [](Session& s, const Command& c) {
         s.needBoot();
         s.runtime().queueContact(s.objectAt(c.text), s.objectAt(c.text2));
     }},
    {Op::Ad, "ad", "ad reward|skip|fail", "end the showing full-screen ad",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         line.oneOf(1, {"reward", "skip", "fail"});
         c.text = line[1];
     },
     [](Session& s, const Command& c) {
         s.needBoot();
         TestAdNetwork& ads = s.services().ads;
         // Each of the three calls answers whether there was an ad to end, and that answer alone
         // decides the error below.
         bool done = c.text == "reward" ? ads.finishShowingAd()
                     : c.text == "skip" ? ads.closeShowingAd()
                                        : ads.failShowingAd();
         if (!done) throw DriverError("no full-screen ad is showing");
     }},
    {Op::ClaimDaily, "claim-daily", "claim-daily", "claim today's daily reward", noWords, runClaimDaily},
    {Op::Prefs, "prefs", "prefs", "print every preference", noWords,
     [](Session& s, const Command&) {
         for (const auto& [key, value] : s.services().prefs.entries()) {
             // Whatever is not an int is taken as a float, and std::get throws if it is not one. A
             // further kind of preference would need its own branch here.
             if (auto* i = std::get_if<int>(&value)) s.say("pref " + key + "=" + std::to_string(*i));
             else s.say("pref " + key + "=" + formatFloat(std::get<float>(value)));
         }
     }},
    {Op::Active, "active", "active PATH", "print whether the object is active", onePath,
     [](Session& s, const Command& c) {
         s.needBoot();
         s.say("active " + c.text + "=" + (s.objectAt(c.text).activeInHierarchy() ? "1" : "0"));
     }},
    {Op::Text, "text", "text PATH", "print the object's text label", onePath,
     [](Session& s, const Command& c) {
         s.needBoot();
         Object& o = s.objectAt(c.text);
         // A Text label wins when the object also has a Text3D one; only one line is printed.
         if (auto* label = o.get<Text>()) s.say("text " + c.text + "=" + label->text);
         else if (auto* label3d = o.get<Text3D>()) s.say("text " + c.text + "=" + label3d->text);
         else throw DriverError(c.text + " has no text label");
     }},
    {Op::Scene, "scene", "scene", "print the active scene's name", noWords,
     [](Session& s, const Command&) {
         Scene* active = s.runtime().activeScene();
         // With no active scene, as may be the case before `boot`, the line is "scene " with
         // nothing after it, not an error.
         s.say("scene " + (active ? active->name() : std::string()));
     }},
    {Op::Timescale, "timescale", "timescale", "print the time scale", noWords,
     [](Session& s, const Command&) {
         char buf[32];
         std::snprintf(buf, sizeof buf, "%g", static_cast<double>(s.runtime().timeScale()));
         s.say(std::string("timescale ") + buf);
     }},
    {Op::Screenshot, "screenshot", "screenshot NAME",
     "save the window as NAME.png in the data folder (windowed runs)",
     [](const ScriptLine& line, Command& c) {
         line.need(2);
         if (!plainName(line[1])) line.fail("a screenshot name is letters, digits, - and _");
         c.text = line[1];
     },
     runScreenshot},
    {Op::Keys, "keys", "keys NAME... or keys none",
     "hold exactly these keys: up, down, left, right, w, a, s, d, space, enter, escape", parseKeys,
     runKeys},
    {Op::Stick, "stick", "stick X Y (each -1 to 1; stick 0 0 lets go)",
     "hold the on-screen stick at X right, Y forward, until changed",
     [](const ScriptLine& line, Command& c) {
         line.need(3);
         // X and Y are limited one by one, not by their joint length, so `stick 1 1` is accepted
         // although it reaches about 1.41 from the centre.
         if (!line.number(1, c.number) || !line.number(2, c.number2) || c.number < -1 || c.number > 1 ||
             c.number2 < -1 || c.number2 > 1)
             line.fail("stick takes X and Y, each a number from -1 to 1, found \"" + line[1] + " " + line[2] + "\"");
     },
     runStick},
    {Op::Widgets, "widgets", "widgets [LABEL]",
     "print every widget on screen and the ad units, in window pixels (LABEL names the screen)", parseWidgets,
     runWidgets},
    {Op::Device, "device", "device",
     "print the quality level and its settings, frame rate, vertical sync and screen sleep", noWords, runDevice},
    {Op::PlayRandomly, "play-randomly", "play-randomly SECONDS [avoid NAME...]",
     "play SECONDS of game time as a random player seeded by the run's seed: presses what takes a press (never "
     "the buttons named after avoid), holds keys, moves the stick, watches or closes full-screen ads; reports error "
     "lines and a minute without progress",
     [](const ScriptLine& line, Command& c) {
         // Three words would be `play-randomly 60 avoid` with no name after it, or a stray word,
         // so that length is refused outright.
         if (line.size() < 2 || line.size() == 3) line.failUsage();
         if (!line.number(1, c.number) || c.number < 0 || c.number > kMaxWaitSeconds)
             line.fail("play-randomly takes seconds, 0 to " + std::to_string(static_cast<long long>(kMaxWaitSeconds)));
         if (line.size() > 2 && line[2] != "avoid") line.fail("play-randomly SECONDS is followed by avoid NAME...");
         // Names to avoid start at word 3, after the command, the seconds and the word avoid.
         // Without them c.words stays empty.
         for (std::size_t k = 3; k < line.size(); ++k) c.words.push_back(line[k]);
     },
     runPlayRandomly},
    {Op::Inspect, "inspect", "inspect PATH [COMPONENT[.FIELD]]",
     "print the object's state and components, or a component's fields, as scene files write them", parseObjectDump,
     runObjectDump},
    {Op::Sounds, "sounds", "sounds", "print every playing sound source: clip, volume, gain heard, loop, seconds in", noWords,
     runSounds},
    {Op::Count, "count", "count PATH", "print how many active objects match PATH, where a * segment is any name",
     parseCount, runCount},
    {Op::Date, "date", "date YYYY-MM-DD", "the date the device's calendar shows from now on (the daily rewards read it)",
     parseDate, runDate},
    {Op::Seed, "seed", "seed N", "stop unless the run's --seed is N (the seed the script was recorded with)", parseSeed,
     runSeed},
    {Op::Cancel, "cancel", "cancel PATH", "release a held button with the pointer off it: no click", onePath,
     runButton},
    {Op::Touch, "touch", "touch", "a finger touches the screen (touch controls show), as at the first tap", noWords,
     [](Session& s, const Command&) { s.runtime().input().noteTouch(); }},
    {Op::Slider, "slider", "slider PATH VALUE", "drag the slider to VALUE", parseSlider, runSlider},
    {Op::ExportProgress, "export-progress", "export-progress", "print the store as a progress code (PBH1-...)", noWords,
     runExportProgress},
    {Op::ImportProgress, "import-progress", "import-progress CODE",
     "replace the store with a progress code's (a booted game reloads its scene); a bad code changes nothing",
     parseImportProgress, runImportProgress},
    {Op::Hidden, "hidden", "hidden on|off",
     "the page is hidden (the store saved, sound held, no frames run) or shown again", parseHidden, runHidden},
    {Op::Motion, "motion", "motion reduce|no-preference",
     "the device's reduced-motion setting from now on (a browser's prefers-reduced-motion)", parseMotion, runMotion},
};

// A command's op finds its entry by index.
constexpr bool inOpOrder() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        if (kCommands[i].op != static_cast<Op>(i)) return false;
    // The count is tied to Motion being the last Op. A new command goes at the end of both the
    // enum and the table, and its name replaces Motion here.
    return std::size(kCommands) == static_cast<std::size_t>(Op::Motion) + 1;
}
// Checked while compiling, because commandFor indexes the table without looking at the op it
// finds: a misplaced entry would run another command's handler.
static_assert(inOpOrder(), "kCommands lists one entry an Op, in the enum's order");
// Looks for kKeyNames as one exact piece of the help text, so the order, commas and spaces must
// match in both places when a key is added.
static_assert(kCommands[static_cast<std::size_t>(Op::Keys)].help.find(kKeyNames) != std::string_view::npos,
              "the keys help lists the key names");

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
std::span<const CommandEntry> commandTable() { return kCommands; }

// No search and no range check: this relies on the order asserted above and on op being one of the
// enum's own values.
const CommandEntry& commandFor(Op op) { return kCommands[static_cast<std::size_t>(op)]; }

}  // namespace engine::driver
