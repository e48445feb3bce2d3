// Light in the scene, one component of two kinds:
//   directional  parallel light along the object's forward (+Z), like the sun
//                through a window; turn the object to aim it;
//   ambient      light from everywhere, added to every surface; its object's
//                transform does not matter.
// The light a renderer gets is color times intensity.
#pragma once

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RenderWorld;

enum class LightKind { Directional, Ambient };

// "directional" or "ambient", as scene files write them.
const char* lightKindName(LightKind kind);

template <>
struct FieldCodec<LightKind> {
    static void read(const FieldSource& v, LightKind& out, LoadContext&);
};

class LightEmitter : public Behaviour {
    ENGINE_COMPONENT(LightEmitter)
public:
    LightEmitter() = default;

    LightKind kind = LightKind::Directional;
    Color color{};
    float intensity = 1;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
};

}  // namespace engine
