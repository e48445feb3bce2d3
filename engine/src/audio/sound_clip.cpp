/*
 * Reads a sound clip from field data, given as a bare name or as an object with a name and a
 * duration. The clip is put together in a local and moved to the target only after every check, so
 * a failed read leaves the target as it was. A missing duration is looked up in the audio system's
 * catalogue.
 */
#include "engine/audio/sound_clip.h"

#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/runtime.h"

namespace engine {

namespace {

// Null without a current runtime too, so a bare name can be read only while one exists.
const SoundClip* catalogued(const std::string& name) {
    Runtime* rt = Runtime::tryCurrent();
    return rt ? rt->system<AudioSystem>().findClip(name) : nullptr;
}

}  // namespace

void FieldCodec<SoundClip>::read(const FieldSource& v, SoundClip& out, LoadContext&) {
    const char* wanted = "a clip name or { \"name\": ..., \"duration\": seconds }";
    // Null means no clip, while an empty name is an error.
    if (v.kind() == FieldSource::Kind::Null) {
        out = {};
        return;
    }
    SoundClip clip;
    bool hasDuration = false;
    if (v.kind() == FieldSource::Kind::String) {
        clip.name = v.asString();
    } else if (v.kind() == FieldSource::Kind::Object) {
        v.forEachMember([&](std::string_view key, const FieldSource& member) {
            try {
                if (key == "name") {
                    detail::expectKind(member, FieldSource::Kind::String, "a text");
                    clip.name = member.asString();
                } else if (key == "duration") {
                    clip.duration = detail::readNumber(member);
                    hasDuration = true;
                } else {
                    throw FieldError("unknown field");
                }
            } catch (FieldError& e) {
                // Puts the member in front of the path already collected, so a bad duration is
                // reported at ".duration".
                e.where = "." + std::string(key) + e.where;
                throw;
            }
        });
    } else {
        detail::wrongKind(v, wanted);
    }
    if (clip.name.empty()) throw FieldError("a sound clip needs a name");
    // A duration in the data wins over the catalogue, so a clip that is not catalogued can still
    // be used.
    if (hasDuration) {
        if (!std::isfinite(clip.duration) || clip.duration < 0)
            throw FieldError("the duration of sound clip \"" + clip.name + "\" must be 0 or more seconds");
    } else if (const SoundClip* known = catalogued(clip.name)) {
        clip.duration = known->duration;
    } else {
        throw FieldError("unknown sound clip \"" + clip.name +
                         "\": give its \"duration\" or add it to the clip catalogue");
    }
    out = std::move(clip);
}

}  // namespace engine
