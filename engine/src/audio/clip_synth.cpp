// Which recipe makes which clip, and the clip's looping and loudness; the
// recipes live a family a unit (clip_synth_music.cpp, clip_synth_voices.cpp,
// clip_synth_effects.cpp) over what clip_synth_kit.h shares.
#include "audio/clip_synth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/clip_synth_kit.h"

namespace engine::audio {
namespace {

using namespace synth;

struct Recipe {
    std::string_view name;
    bool loops;
    float peak;  // loudness against the others
    void (*make)(Mix&);
};

constexpr std::array<Recipe, 13> kRecipes = {{
    {"music_menu", true, 0.7f, menuMusic},
    {"music_gameplay", true, 0.7f, gameplayMusic},
    {"ui_click", false, 0.6f, click},
    // The jingles take the music's place at full volume: this loud, they sit
    // with the music as it played rather than burst over it.
    {"jingle_level_complete", false, 0.45f, levelComplete},
    {"jingle_level_fail", false, 0.42f, levelFail},
    {"interact_pop", false, 0.7f, pop},
    {"applause", false, 0.6f, applause},
    {"baby_giggle", false, 0.7f, babyGiggle},
    {"baby_cry", true, 0.6f, babyCry},
    {"laugh_men", false, 0.7f, laughMen},
    {"footsteps", true, 0.6f, footsteps},
    {"climb_grip", true, 0.6f, climbGrip},
    {"puff", false, 0.5f, puff},
}};

const Recipe* recipe(std::string_view name) {
    for (const Recipe& r : kRecipes)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace

bool hasRecipe(std::string_view name) { return recipe(name) != nullptr; }

std::vector<std::int16_t> synthesizeClip(std::string_view name, double seconds) {
    const double length = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMaxClipSeconds) : 0.0;
    const Recipe* r = recipe(name);
    Mix mix(samplesFor(length), r && r->loops);
    if (r)
        r->make(mix);
    else
        placeholder(mix);
    return mix.finish(r ? r->peak : 0.3f);
}

}  // namespace engine::audio
