// A played session written down as a driver script that the headless driver
// replays to the same log and store: the seed, the device's and the services'
// settings, the date and the store as the session started, `boot`, then every
// input that reached the game at its frame, with `frames N` between them.
//
// The window host hands the recorder each input before (or, for a pointer,
// around) its delivery, and each frame it ran. Inputs are written as what they
// did to the game, by object path: a press that held a button is `hold PATH`,
// its release `release PATH` (over the button: a click) or `cancel PATH` (off
// it), both within one frame `press PATH`; a slider dragged `slider PATH V`;
// the on-screen stick's new value `stick X Y`, which the driver's stick
// reads back bit for bit; the held keys `keys
// ...` at each change; the player's end of a full-screen ad `ad reward|skip`.
// The session must run at the driver's fixed step for the frames to line up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"
#include "platform/window_backend.h"

namespace engine {
class Button;
class Object;
class Runtime;
class Slider;
class ThumbStick;
struct PlatformServices;
}  // namespace engine

namespace engine::driver {

class Recorder {
public:
    // Every finished line also goes to `sink` as it is made (a file, so that a
    // session that dies still leaves what it had).
    using Sink = std::function<void(const std::string& line)>;
    explicit Recorder(Runtime& runtime, Sink sink = {});

    // Before boot: comment lines (`notes`, each written as "# NOTE"), the seed
    // check, the services' settings, the date (fixed on the device from now on,
    // so the whole session sees one day), the store's values, then `boot`.
    void begin(PlatformServices& services, std::uint64_t seed, const std::vector<std::string>& notes);

    // A key event, before the game gets it. False: the key is already in that
    // state (a second key mapped to the same one), and the event is dropped so
    // that the game sees exactly what the script replays.
    bool key(Key key, bool down);
    // A pointer event that reaches the game: `route` delivers it to the pointer
    // routing, and what that did to the widgets is written.
    void pointer(platform::PointerPhase phase, Vec2 p, int pointer, const std::function<void()>& route);
    // The player closed the showing full-screen ad: watched through (rewarded) or early.
    void adEnded(bool watchedThrough);
    // The game ran one frame of the fixed step. A change of the device's
    // reduced-motion setting (the page's, between frames) is written before it.
    void frameRan();
    // Writes the frames since the last input. Once, at the end.
    void finish();

    // The script so far.
    const std::string& text() const { return text_; }
    // What the next line would write first: a pending hold and the frames run
    // since the last line. text() + owedLines() replays the session up to now.
    std::string owedLines() const;
    std::uint64_t frames() const { return frames_; }

    // The words of a `stick X Y` line after which the driver's stick reads
    // exactly `value` (ThumbStick::holdAt keeps it bit for bit).
    static std::string stickWords(Vec2 value);

private:
    // What one pointer holds since its press, as the pointer routing does.
    struct Held {
        int pointer = 0;
        Ref<Button> button;
        std::string buttonPath;
        Ref<Slider> slider;
        std::string sliderPath;
        Ref<ThumbStick> stick;
    };
    Held* held(int pointer);
    std::string pathOf(const Object& o);
    void sliderMoved(const Held& h, float before);
    void stickMoved(const Held& h, Vec2 before);
    // A line of the script: frames owed and a pending hold go first.
    void write(const std::string& line);
    void emit(const std::string& line);

    Runtime& runtime_;
    Sink sink_;
    std::string text_;
    std::vector<Held> pointers_;
    std::vector<Key> keys_;
    // A hold not yet followed by a frame: its release in the same gap is a press.
    std::string pendingHold_;
    std::uint64_t pendingFrames_ = 0;
    bool deviceReduced_ = false;  // the device's reduced-motion setting as last written
    std::uint64_t frames_ = 0;
    std::vector<std::string> warnedPaths_;
};

}  // namespace engine::driver
