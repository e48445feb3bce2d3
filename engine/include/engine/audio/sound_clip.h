// A sound clip: a name and a length in seconds. The samples behind the name come
// from the clip library of the platform's audio output; everything the game and
// the headless runs need is the length, which decides when a clip that does not
// loop has finished.
//
// In scene files a clip is either a name the audio system's clip catalogue knows
// ("laugh"), or written out with its length ({ "name": "laugh", "duration": 2.4 }).
// A name without a known length is a load error: a clip of unknown length would
// never end, or end at once.
#pragma once

#include <string>

#include "engine/class_info.h"

namespace engine {

struct SoundClip {
    std::string name;
    float duration = 0;  // seconds

    bool empty() const { return name.empty(); }
    friend bool operator==(const SoundClip&, const SoundClip&) = default;
};

template <>
struct FieldCodec<SoundClip> {
    static void read(const FieldSource& v, SoundClip& out, LoadContext& ctx);
};

}  // namespace engine
