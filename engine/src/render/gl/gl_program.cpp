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
    {Uniform::BoxLow, "uBoxLow"},
    {Uniform::BoxHigh, "uBoxHigh"},
    {Uniform::BoxStrength, "uBoxStrength"},
    {Uniform::BoxClear, "uBoxClear"},
    {Uniform::BoxColor, "uBoxColor"},
    {Uniform::BoxStroke, "uBoxStroke"},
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

// The driver's log of a shader or program that did not compile or link.
template <class GetLog>
std::string logOf(GLuint object, GetLog getLog) {
    char info[1024] = {};
    getLog(object, sizeof info, nullptr, info);
    return info;
}

// Shaders are put together from parts: the version line, shared functions, the body.
GLuint compile(GLenum stage, std::initializer_list<const char*> parts) {
    GLuint s = glCreateShader(stage);
    std::vector<const char*> sources(parts);
    glShaderSource(s, static_cast<GLsizei>(sources.size()), sources.data(), nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

void Program::check() const {
    if (checked_) return;
    checked_ = true;
    GLint linked = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (!linked) {
        // A stage that did not compile says why better than the link does.
        std::string why;
        for (GLuint s : {vertex_, fragment_}) {
            GLint compiled = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
            if (!compiled) {
                why = std::string("the ") + name_ + " shader does not compile: " + logOf(s, glGetShaderInfoLog);
                break;
            }
        }
        if (why.empty()) why = std::string("the ") + name_ + " shaders do not link: " + logOf(id, glGetProgramInfoLog);
        glDeleteShader(vertex_);
        glDeleteShader(fragment_);
        vertex_ = fragment_ = 0;
        throw GfxError(why);
    }
    glDeleteShader(vertex_);
    glDeleteShader(fragment_);
    vertex_ = fragment_ = 0;
    for (const UniformName& u : kUniforms)
        locations_[static_cast<std::size_t>(u.uniform)] = glGetUniformLocation(id, u.glsl);
}

void Program::release() {
    glDeleteShader(vertex_);
    glDeleteShader(fragment_);
    vertex_ = fragment_ = 0;
    glDeleteProgram(id);
    id = 0;
}

Program linkProgram(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
                    const char* name) {
    Program p;
    p.name_ = name;
    p.vertex_ = compile(GL_VERTEX_SHADER, vertex);
    p.fragment_ = compile(GL_FRAGMENT_SHADER, fragment);
    p.id = glCreateProgram();
    glAttachShader(p.id, p.vertex_);
    glAttachShader(p.id, p.fragment_);
    glLinkProgram(p.id);
    p.checked_ = false;
    return p;
}

}  // namespace engine::gfx
