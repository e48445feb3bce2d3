// The game's sounds, made by code from a clip's name: no sound files ship with
// the game. Every clip the scenes name has its own recipe (the two music tracks,
// jingles, clicks, laughs, footsteps...); a name without one gets a short, quiet
// tone, so a new clip in a scene is heard as a placeholder instead of failing.
//
// The output is deterministic: the same name and length give the same samples on
// every machine and every run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::audio {

// Mono samples per second of every synthesized clip.
inline constexpr int kClipRate = 22050;

// Clips longer than this are cut here: a scene may state any length, and ten
// minutes is far beyond anything the game plays while bounding the memory asked.
inline constexpr double kMaxClipSeconds = 600;

// The clip `name` lasting `seconds` (rounded to whole samples; at least one
// sample, so every clip can back a device buffer). Looping clips (the music, the
// footsteps, the crying...) are periodic: their last sample leads into their
// first one as smoothly as any two neighbours inside.
std::vector<std::int16_t> synthesizeClip(std::string_view name, double seconds);

// Whether `name` has a recipe of its own rather than the placeholder tone.
bool hasRecipe(std::string_view name);

}  // namespace engine::audio
