// What the page's tests and tools read of the running game (web/shell.js wraps
// these as peekaboo.widgetRect(path), peekaboo.widgetText(path) and
// peekaboo.adUnits()). They read the game's objects, so they live with the
// app, not with the canvas backend.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/object.h"
#include "engine/runtime.h"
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
