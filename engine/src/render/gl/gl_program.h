// Shader programs built from GLSL parts, with the locations of their uniforms.
//
// Every uniform any program declares is one entry of a single table
// (gl_program.cpp): linking a program looks each of them up once, and a pass
// sets them by name (`glUniform1f(p[Uniform::Grain], ...)`). A uniform the
// program lacks, or compiles away, sits at -1, which GL ignores when it is set,
// so a pass may set what a variant of its program leaves out.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "render/gl/gl_api.h"

namespace engine::gfx {

enum class Uniform : std::size_t {
    ViewProjection,
    // The lit shaders.
    Ambient, SunCount, SunDirection, SunColor, Capsule,
    ShadowMatrix, ShadowOffset, ShadowStrength, ShadowMap, Hidden, HiddenCount,
    // The screen filter.
    Scene, Frame, Grain, Scanlines, Spacing, Vignette, Desaturate, Tint,
    // Widgets and world sprites.
    Screen, Atlas,
    Count
};

struct Program {
    GLuint id = 0;
    std::array<GLint, static_cast<std::size_t>(Uniform::Count)> locations;

    Program() { locations.fill(-1); }
    GLint operator[](Uniform u) const { return locations[static_cast<std::size_t>(u)]; }
    // Deletes the program (nothing when none was made).
    void release();
};

// Compiles the stages from their parts and links them, then looks up every
// uniform of the table. A GfxError names the program (`name`) and carries the
// driver's log when a stage does not compile or the two do not link.
Program linkProgram(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
                    const char* name);

}  // namespace engine::gfx
