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
    BoxLow, BoxHigh, BoxStrength, BoxClear, BoxColor, BoxStroke,
    // Widgets and world sprites.
    Screen, Atlas,
    Count
};

struct Program {
    GLuint id = 0;

    Program() { locations_.fill(-1); }
    // The first look-up reads the link's outcome (see linkProgram).
    GLint operator[](Uniform u) const {
        if (!checked_) check();
        return locations_[static_cast<std::size_t>(u)];
    }
    // Reads the link's outcome and looks every uniform of the table up; a
    // GfxError as linkProgram describes. Nothing once done.
    void check() const;
    // Deletes the program (nothing when none was made).
    void release();

private:
    friend Program linkProgram(std::initializer_list<const char*>, std::initializer_list<const char*>, const char*);
    mutable std::array<GLint, static_cast<std::size_t>(Uniform::Count)> locations_;
    mutable bool checked_ = true;
    // Kept until checked, for their logs when the link failed.
    mutable GLuint vertex_ = 0, fragment_ = 0;
    const char* name_ = "";
};

// Compiles the stages from their parts and links them. Their outcome is read
// at the program's first use (Program::check): a browser's GPU process
// compiles while the page goes on, where asking at once would wait for it, a
// round trip per stage. A GfxError names the program (`name`) and carries the
// driver's log when a stage does not compile or the two do not link.
Program linkProgram(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
                    const char* name);

}  // namespace engine::gfx
