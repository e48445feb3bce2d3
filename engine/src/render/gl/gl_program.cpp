// Compiling and linking the renderer's programs, and the one table of the
// uniforms' names they are looked up by.
#include "render/gl/gl_program.h"

#include <string>
#include <vector>

#include "render/gl/renderer.h"

namespace engine::gfx {
namespace {

struct UniformName {
    Uniform uniform;
    const char* glsl;  // as shader_sources.cpp declares it
};

constexpr UniformName kUniforms[] = {
    {Uniform::ViewProjection, "uViewProjection"},
    {Uniform::Ambient, "uAmbient"},
    {Uniform::SunCount, "uSunCount"},
    {Uniform::SunDirection, "uSunDirection"},
    {Uniform::SunColor, "uSunColor"},
    {Uniform::Capsule, "uCapsule"},
    {Uniform::ShadowMatrix, "uShadowMatrix"},
    {Uniform::ShadowOffset, "uShadowOffset"},
    {Uniform::ShadowStrength, "uShadowStrength"},
    {Uniform::ShadowMap, "uShadow"},
    {Uniform::Hidden, "uHidden"},
    {Uniform::HiddenCount, "uHiddenCount"},
    {Uniform::Scene, "uScene"},
    {Uniform::Frame, "uFrame"},
    {Uniform::Grain, "uGrain"},
    {Uniform::Scanlines, "uScanlines"},
    {Uniform::Spacing, "uSpacing"},
    {Uniform::Vignette, "uVignette"},
    {Uniform::Desaturate, "uDesaturate"},
    {Uniform::Tint, "uTint"},
    {Uniform::Screen, "uScreen"},
    {Uniform::Atlas, "uAtlas"},
};

// Locations are stored by the enum's value, so the table must list every
// uniform once, in the enum's order.
constexpr bool tableInEnumOrder() {
    std::size_t i = 0;
    for (const UniformName& u : kUniforms)
        if (static_cast<std::size_t>(u.uniform) != i++) return false;
    return i == static_cast<std::size_t>(Uniform::Count);
}
static_assert(tableInEnumOrder(), "kUniforms lists every Uniform once, in the enum's order");

// A shader that did not compile, or a program that did not link, is deleted
// and named with the driver's log. The GL calls come as arguments, since
// shaders and programs are asked the same question by different functions.
template <class GetStatus, class GetLog, class Delete>
void passOrThrow(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, Delete remove,
                 const std::string& failed) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return;
    char info[1024] = {};
    getLog(object, sizeof info, nullptr, info);
    remove(object);
    throw GfxError(failed + info);
}

// Shaders are put together from parts: the version line, shared functions, the body.
GLuint compile(GLenum stage, std::initializer_list<const char*> parts, const char* name) {
    GLuint s = glCreateShader(stage);
    std::vector<const char*> sources(parts);
    glShaderSource(s, static_cast<GLsizei>(sources.size()), sources.data(), nullptr);
    glCompileShader(s);
    passOrThrow(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader,
                std::string("the ") + name + " shader does not compile: ");
    return s;
}

GLuint link(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment, const char* name) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, name);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragment, name);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    passOrThrow(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram,
                std::string("the ") + name + " shaders do not link: ");
    return p;
}

}  // namespace

void Program::release() {
    glDeleteProgram(id);
    id = 0;
}

Program linkProgram(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
                    const char* name) {
    Program p;
    p.id = link(vertex, fragment, name);
    for (const UniformName& u : kUniforms)
        p.locations[static_cast<std::size_t>(u.uniform)] = glGetUniformLocation(p.id, u.glsl);
    return p;
}

}  // namespace engine::gfx
