// What the page's tests and tools read of the running game (web/shell.js wraps
// these as peekaboo.widgetRect(path), peekaboo.widgetText(path),
// peekaboo.adUnits(), peekaboo.buttons(), peekaboo.call(op, arg) and
// peekaboo.recording()). They read the game's
// objects, so they live with the app, not with the canvas backend.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/window_app.h"
#include "driver/recorder.h"
#include "engine/anim/motion_comfort.h"
#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/value.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/text.h"

// For the page's tests and tools (web/shell.js wraps it as
// peekaboo.widgetRect(path)): the object at a path, as {found, active in
// hierarchy, x, y, width, height} in canvas pixels; found is 0 when there is
// no such object, and the rectangle is empty when it has no layout. The
// numbers stay valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const float* peekaboo_widget_rect(const char* path) {
    static float out[6];
    std::fill(std::begin(out), std::end(out), 0.0f);
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    if (!rt || !path) return out;
    engine::Object* o = rt->find(path);
    if (!o) return out;
    out[0] = 1;
    out[1] = o->activeInHierarchy() ? 1.0f : 0.0f;
    const engine::RectLayout* layout = o->get<engine::RectLayout>();
    if (!layout) return out;
    engine::PixelRect r = layout->screenRect(rt->system<engine::PointerRouter>().screenSize());
    out[2] = r.x;
    out[3] = r.y;
    out[4] = r.width;
    out[5] = r.height;
    return out;
}

// The label of the text widget at an object path (peekaboo.widgetText(path));
// null when there is none. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_widget_text(const char* path) {
    static std::string out;
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    engine::Object* o = rt && path ? rt->find(path) : nullptr;
    const engine::Text* label = o ? o->get<engine::Text>() : nullptr;
    if (!label) return nullptr;
    out = label->text;
    return out.c_str();
}

// The ad units on screen (peekaboo.adUnits()), one a line, "FORMAT X Y W H" in
// canvas pixels, as the driver's widgets dump lists them. Valid until the next
// call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_ad_units() {
    static std::string out;
    out.clear();
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    if (!rt) return out.c_str();
    engine::Vec2 screen = rt->system<engine::PointerRouter>().screenSize();
    for (const engine::PlacedAdUnit& ad : engine::placeAdUnits(*rt, screen)) {
        const engine::PixelRect& r = ad.rect;
        out += ad.format + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
               std::to_string(r.height) + "\n";
    }
    return out.c_str();
}

// For the page's tests (peekaboo.call(op, arg)): calls CLASS.OPERATION on the
// one live instance of CLASS, as the driver's `call` does, so a test reaches a
// state no click can (a found baby) without playing the level through. arg is
// the argument as text (int, float, bool or text; ignored by an operation that
// takes none). Returns "" once called, else why not; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_call(const char* name, const char* arg) {
    static std::string out;
    out.clear();
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    if (!rt || !name) return out.assign("no game").c_str();
    std::string full = name;
    auto dot = full.find('.');
    if (dot == std::string::npos) return out.assign("call names CLASS.OPERATION").c_str();
    const engine::ClassInfo* type = engine::ClassInfo::find(full.substr(0, dot));
    const engine::OpInfo* op = type ? type->op(full.substr(dot + 1)) : nullptr;
    if (!op) return out.assign("unknown operation " + full).c_str();
    std::string a = arg ? arg : "";
    engine::Value value;
    switch (op->arg) {
        case engine::ArgType::Int: value = static_cast<int>(std::strtol(a.c_str(), nullptr, 10)); break;
        case engine::ArgType::Float: value = std::strtof(a.c_str(), nullptr); break;
        case engine::ArgType::Bool: value = a == "true" || a == "1"; break;
        case engine::ArgType::String: value = a; break;
        default: break;
    }
    if (op->arg == engine::ArgType::Object) return out.assign(full + " takes an object").c_str();
    std::vector<engine::Component*> found;
    std::vector<engine::Object*> stack;
    for (engine::Scene* s : {rt->activeScene(), &rt->persistentScene()}) {
        if (!s) continue;
        for (std::size_t i = 0; i < s->rootCount(); ++i) stack.push_back(s->root(i));
    }
    // A plain stack, not recursion: a level holds thousands of objects.
    while (!stack.empty()) {
        engine::Object* o = stack.back();
        stack.pop_back();
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            engine::Component* c = o->component(i);
            if (c->alive() && c->classInfo().isA(*type)) found.push_back(c);
        }
        for (std::size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
    }
    if (found.size() != 1) return out.assign(std::to_string(found.size()) + " instances of " + type->name()).c_str();
    rt->guarded(*found[0], op->name.c_str(), [&] { op->invoke(*found[0], value); });
    return out.c_str();
}

// The buttons a press can reach on screen (peekaboo.buttons()), one a line,
// "X Y W H PATH" in canvas pixels, in draw order, as the driver's widgets dump
// marks them. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_buttons() {
    static std::string out;
    out.clear();
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    if (!rt) return out.c_str();
    engine::Vec2 screen = rt->system<engine::PointerRouter>().screenSize();
    for (const engine::UiElement& e : engine::layoutUi(*rt, screen)) {
        const engine::PixelRect& r = e.placement.rect;
        auto* button = e.layout ? e.object->get<engine::Button>() : nullptr;
        if (!button || !button->canReceive() || !(r.width > 0) || !(r.height > 0)) continue;
        out += std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
               std::to_string(r.height) + " " + e.object->path() + "\n";
    }
    return out.c_str();
}

// The session recorded so far as a driver script (peekaboo.recording(), with
// the page's ?record=1), the frames since the last input included; null when
// the page does not record. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_recording() {
    static std::string out;
    const engine::driver::Recorder* recorder = engine::app::recordedSession();
    if (!recorder) return nullptr;
    out = recorder->text() + recorder->owedLines();
    return out.c_str();
}

// The page's prefers-reduced-motion (web/shell.js hands it over at start and on
// every change): the device's voice in MotionComfort, which the player's own
// choice in the settings outranks. Returns 1 once taken, 0 while no game runs
// yet (the page tries again).
extern "C" EMSCRIPTEN_KEEPALIVE int peekaboo_set_device_reduced_motion(int reduced) {
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    if (!rt) return 0;
    rt->system<engine::MotionComfort>().setDeviceReduced(reduced != 0);
    return 1;
}
