/*
 * Describes a light to the field loader and keeps it listed in the RenderWorld while it is
 * enabled. A kind is read by comparing the text with what lightKindName returns, so reading and
 * printing share one spelling.
 */
#include "engine/render/light_emitter.h"

#include "engine/render/render_world.h"

namespace engine {

const char* lightKindName(LightKind kind) { return kind == LightKind::Ambient ? "ambient" : "directional"; }

void FieldCodec<LightKind>::read(const FieldSource& v, LightKind& out, LoadContext&) {
    detail::expectKind(v, FieldSource::Kind::String, "a light kind");
    const std::string name = v.asString();
    for (LightKind k : {LightKind::Directional, LightKind::Ambient})
        if (name == lightKindName(k)) {
            out = k;
            return;
        }
    throw FieldError("unknown light kind \"" + name + "\" (expected directional or ambient)");
}

ENGINE_REGISTER(LightEmitter, Behaviour) {
    c.field("kind", &LightEmitter::kind);
    c.field("color", &LightEmitter::color);
    c.field("intensity", &LightEmitter::intensity);
}

void LightEmitter::onEnable() {
    world_ = &Runtime::current().system<RenderWorld>();
    world_->addLight(*this);
}

// Clearing world_ makes a second disable, or one with no enable before it, do nothing.
void LightEmitter::onDisable() {
    if (world_) world_->removeLight(*this);
    world_ = nullptr;
}

}  // namespace engine
