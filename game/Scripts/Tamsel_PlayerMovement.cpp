#include "Scripts/Tamsel_PlayerMovement.h"

#include <cmath>

#include "Scripts/Tamsel_HidingPlace.h"
#include "engine/input.h"
#include "engine/nav/nav_grid.h"
#include "engine/navigation/navigation_system.h"
#include "engine/runtime.h"
#include "engine/time.h"

ENGINE_REGISTER(Tamsel_PlayerMovement, engine::Behaviour) {
    c.field("speed", &Tamsel_PlayerMovement::speed);
    c.field("followCamera", &Tamsel_PlayerMovement::followCamera);
    c.field("cameraOffset", &Tamsel_PlayerMovement::cameraOffset);
    c.op("PressMove", &Tamsel_PlayerMovement::PressMove);
    c.op("ReleaseMove", &Tamsel_PlayerMovement::ReleaseMove);
    c.op("Search", &Tamsel_PlayerMovement::Search);
}

void Tamsel_PlayerMovement::PressMove(int direction) {
    if (direction >= 0 && direction < 4) held_[direction] = true;
}

void Tamsel_PlayerMovement::ReleaseMove(int direction) {
    if (direction >= 0 && direction < 4) held_[direction] = false;
}

void Tamsel_PlayerMovement::Search() {
    if (Tamsel_HidingPlace* place = Tamsel_HidingPlace::nearby.get()) place->Search();
}

void Tamsel_PlayerMovement::onFrame() {
    engine::Runtime& rt = engine::Runtime::current();
    const engine::Input& in = rt.input();
    using engine::Key;
    if (in.keyDown(Key::Space) || in.keyDown(Key::Enter)) Search();

    engine::Vec3 dir{};
    if (held_[0] || in.keyHeld(Key::W) || in.keyHeld(Key::Up)) dir.z += 1;
    if (held_[1] || in.keyHeld(Key::S) || in.keyHeld(Key::Down)) dir.z -= 1;
    if (held_[2] || in.keyHeld(Key::A) || in.keyHeld(Key::Left)) dir.x -= 1;
    if (held_[3] || in.keyHeld(Key::D) || in.keyHeld(Key::Right)) dir.x += 1;
    const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    const float step = speed * engine::time::delta();
    if (len > 0 && step > 0) {
        dir = {dir.x / len, 0, dir.z / len};
        engine::Object& rig = object();
        const engine::Vec3 from = rig.position();
        const engine::NavGrid* floor = rt.system<engine::NavigationSystem>().grid();
        // Without a floor there is nothing to bump into; with one, each axis is
        // tried on its own so the player slides along a wall instead of sticking.
        auto free = [floor](engine::Vec3 p) { return !floor || floor->walkable(p); };
        engine::Vec3 to = from;
        const engine::Vec3 alongX{from.x + dir.x * step, from.y, from.z};
        if (dir.x != 0 && free(alongX)) to.x = alongX.x;
        const engine::Vec3 alongZ{to.x, from.y, from.z + dir.z * step};
        if (dir.z != 0 && free(alongZ)) to.z = alongZ.z;
        rig.setPosition(to);
        rig.setRotation(engine::Quat::axisAngle(engine::Vec3::up(), std::atan2(dir.x, dir.z)));
    }
    if (engine::Object* cam = followCamera.get()) cam->setPosition(object().position() + cameraOffset);
}
