// A small scene for the window and the renderer, run through the same app entry
// as the game: `gfx_sample --script FILE` draws it in a window.
#include "engine/app.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/time.h"

#include <string>

// Turns its object about the vertical axis, so the scene has shapes that move.
class GfxSpinner : public engine::Behaviour {
    ENGINE_COMPONENT(GfxSpinner)
public:
    GfxSpinner() = default;
    float speed = 90;  // degrees a second

    void onFrame() override {
        angle_ += speed * engine::time::delta();
        object().setLocalEulerAngles({0, angle_, 0});
    }

private:
    float angle_ = 0;
};

ENGINE_REGISTER(GfxSpinner, engine::Behaviour) { c.field("speed", &GfxSpinner::speed); }

// Ends the game after a while of real time, so that playing in a window can be
// tested without anyone closing it.
class GfxQuitter : public engine::Behaviour {
    ENGINE_COMPONENT(GfxQuitter)
public:
    GfxQuitter() = default;
    float after = 1;  // seconds

    void onFrame() override {
        elapsed_ += engine::time::delta();
        if (elapsed_ >= after && !asked_) {
            asked_ = true;
            engine::log::line("quitting after " + std::to_string(engine::Runtime::current().frameCount()) + " frames");
            engine::Runtime::current().quit();
        }
    }

private:
    float elapsed_ = 0;
    bool asked_ = false;
};

ENGINE_REGISTER(GfxQuitter, engine::Behaviour) { c.field("after", &GfxQuitter::after); }

int main(int argc, char** argv) {
    engine::AppInfo info;
    info.name = "gfx_sample";
    info.title = "Renderer sample";
    info.firstScene = "GfxTest";
    info.sceneDir = GFX_SCENE_DIR;
    return engine::runApp(info, argc, argv);
}
