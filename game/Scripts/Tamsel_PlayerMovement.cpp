#include "Scripts/Tamsel_PlayerMovement.h"

#include <cmath>

#include "Scripts/Tamsel_HidingPlace.h"
#include "engine/input.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime.h"
#include "engine/time.h"

ENGINE_REGISTER(Tamsel_PlayerMovement, engine::Behaviour) {
    c.field("speed", &Tamsel_PlayerMovement::speed);
    c.field("radius", &Tamsel_PlayerMovement::radius);
    c.field("followCamera", &Tamsel_PlayerMovement::followCamera);
    c.field("cameraOffset", &Tamsel_PlayerMovement::cameraOffset);
    c.field("stick", &Tamsel_PlayerMovement::stick);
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

engine::Vec3 Tamsel_PlayerMovement::wantedDirection() const {
    const engine::Input& in = engine::Runtime::current().input();
    using engine::Key;
    // x to the right, y forward, as the stick reads.
    engine::Vec2 keys{};
    if (held_[0] || in.keyHeld(Key::W) || in.keyHeld(Key::Up)) keys.y += 1;
    if (held_[1] || in.keyHeld(Key::S) || in.keyHeld(Key::Down)) keys.y -= 1;
    if (held_[2] || in.keyHeld(Key::A) || in.keyHeld(Key::Left)) keys.x -= 1;
    if (held_[3] || in.keyHeld(Key::D) || in.keyHeld(Key::Right)) keys.x += 1;
    const float keyLen = std::sqrt(keys.x * keys.x + keys.y * keys.y);
    // Keys walk at full speed whichever way; diagonals are no faster.
    engine::Vec2 want = keyLen > 0 ? keys * (1 / keyLen) : engine::Vec2{};
    if (const engine::ThumbStick* s = stick.get()) want = want + s->value();
    const float len = std::sqrt(want.x * want.x + want.y * want.y);
    if (!(len > 0)) return {};
    if (len > 1) want = want * (1 / len);

    // Forward is the way the camera looks across the floor; a camera straight
    // overhead (or none) keeps the floor's own axes.
    engine::Vec2 fwd{-cameraOffset.x, -cameraOffset.z};
    const float fwdLen = std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y);
    fwd = fwdLen > 1e-4f ? fwd * (1 / fwdLen) : engine::Vec2{0, 1};
    // Right of forward in the left-handed world: +Z forward puts +X right.
    const engine::Vec2 right{fwd.y, -fwd.x};
    return {right.x * want.x + fwd.x * want.y, 0, right.y * want.x + fwd.y * want.y};
}

void Tamsel_PlayerMovement::onFrame() {
    engine::Runtime& rt = engine::Runtime::current();
    const engine::Input& in = rt.input();
    using engine::Key;
    if (in.keyDown(Key::Space) || in.keyDown(Key::Enter)) Search();

    const engine::Vec3 dir = wantedDirection();
    const float strength = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    const float step = speed * strength * engine::time::delta();
    if (strength > 0 && step > 0) {
        const engine::Vec3 unit{dir.x / strength, 0, dir.z / strength};
        engine::Object& rig = object();
        // The rig is a circle among the walls and furniture: it stops at them and
        // slides along them rather than sticking.
        rig.setPosition(rt.system<engine::PhysicsSystem>().slide(rig.position(), unit * step, radius));
        rig.setRotation(engine::Quat::axisAngle(engine::Vec3::up(), std::atan2(unit.x, unit.z)));
    }
    if (engine::Object* cam = followCamera.get()) cam->setPosition(object().position() + cameraOffset);
}
