#include "gfx/renderer.h"

#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "engine/log.h"
#include "engine/render/render_world.h"
#include "engine/runtime.h"
#include "engine/ui/rect_layout.h"
#include "gfx/draw_batches.h"
#include "gfx/font_atlas.h"
#include "gfx/shape_mesh.h"
#include "gfx/ui_mesh.h"

namespace engine::gfx {
namespace {

constexpr int kMaxSuns = 4;

constexpr const char* kVersion = "#version 300 es\n";

// Lit per vertex: every corner of a face has the face's normal, so the face
// comes out in one flat shade and the pixels only copy a colour, which is what a
// software rasteriser can afford at full screen.
constexpr const char* kLighting = R"(
uniform vec3 uAmbient;
uniform int uSunCount;
uniform vec3 uSunDirection[4];
uniform vec3 uSunColor[4];
vec3 lightAt(vec3 n) {
    vec3 light = uAmbient;
    for (int i = 0; i < 4; ++i) {
        if (i >= uSunCount) break;
        light += uSunColor[i] * max(dot(n, -uSunDirection[i]), 0.0);
    }
    return light;
}
)";

constexpr const char* kLitFragment = R"(precision mediump float;
in vec4 vColor;
out vec4 outColor;
void main() {
    outColor = vColor;
}
)";

constexpr const char* kStaticVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = vec4(aColor.rgb * lightAt(aNormal), aColor.a);
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Mirrors capsuleStretch(), capsuleNormal() and worldNormal() in shape_mesh.cpp.
constexpr const char* kInstancedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in float aCapShift;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
uniform bool uCapsule;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec3 p = aPosition;
    vec3 n = aNormal;
    if (uCapsule) {
        float across = length(model[0].xyz), tall = length(model[1].xyz);
        float k = tall > 1e-12 ? min(1.0, across / tall) : 1.0;
        p.y = p.y * k + aCapShift * (0.5 - 0.5 * k);
        n.y /= k;
    }
    vec3 squared = max(vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz),
                            dot(model[2].xyz, model[2].xyz)), vec3(1e-24));
    vec3 worldNormal = normalize(mat3(model) * (n / squared));
    vColor = vec4(aColor.rgb * lightAt(worldNormal), aColor.a);
    gl_Position = uViewProjection * (model * vec4(p, 1.0));
}
)";

constexpr const char* kUiVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
    outColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Shaders are put together from parts: the version line, shared functions, the body.
GLuint compile(GLenum stage, std::initializer_list<const char*> parts, const char* name) {
    GLuint s = glCreateShader(stage);
    std::vector<const char*> sources(parts);
    glShaderSource(s, static_cast<GLsizei>(sources.size()), sources.data(), nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        glDeleteShader(s);
        throw GfxError(std::string("the ") + name + " shader does not compile: " + info);
    }
    return s;
}

GLuint program(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment, const char* name) {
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
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        glDeleteProgram(p);
        throw GfxError(std::string("the ") + name + " shaders do not link: " + info);
    }
    return p;
}

const void* offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

struct Attribute {
    GLuint index;
    GLint floats;
    std::size_t offset;
};

// A vertex array over one buffer of interleaved float vertices, left bound.
void makeVertexArray(GLuint& vao, GLuint& vbo, const void* data, std::size_t bytes, GLsizei stride,
                     std::initializer_list<Attribute> attributes) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > 0) glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.floats, GL_FLOAT, GL_FALSE, stride, offset(a.offset));
    }
}

struct LitProgram {
    GLuint id = 0;
    GLint viewProjection = -1, ambient = -1, sunCount = -1, sunDirection = -1, sunColor = -1, capsule = -1;
    void locate() {
        viewProjection = glGetUniformLocation(id, "uViewProjection");
        ambient = glGetUniformLocation(id, "uAmbient");
        sunCount = glGetUniformLocation(id, "uSunCount");
        sunDirection = glGetUniformLocation(id, "uSunDirection");
        sunColor = glGetUniformLocation(id, "uSunColor");
        capsule = glGetUniformLocation(id, "uCapsule");
    }
};

struct GpuBatch {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
    bool translucent = false;
};

struct GpuShape {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
};

}  // namespace

struct Renderer::Gpu {
    LitProgram staticLit, instancedLit;
    GLuint ui = 0;
    GLint uiScreen = -1, uiAtlas = -1;
    std::array<GpuShape, 6> shapes{};
    GLuint instanceVbo = 0;
    std::size_t instanceCapacity = 0;
    std::vector<GpuBatch> batches;
    std::uint64_t batchRevision = 0;
    bool batchesBuilt = false;
    GLuint uiVao = 0, uiVbo = 0, atlas = 0;
    std::size_t uiCapacity = 0;
    std::unique_ptr<FontAtlas> font;
    std::vector<InstanceGroup> groups;
    std::vector<ShapeInstance> instanceData;
    std::vector<UiVertex> uiVertices;
    Overlay overlay;
    FrameStats stats;
    bool viewMirrored = false;

    ~Gpu() {
        for (GpuBatch& b : batches) glDeleteBuffers(1, &b.vbo), glDeleteVertexArrays(1, &b.vao);
        for (GpuShape& s : shapes) glDeleteBuffers(1, &s.vbo), glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteBuffers(1, &uiVbo);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteTextures(1, &atlas);
        glDeleteProgram(staticLit.id);
        glDeleteProgram(instancedLit.id);
        glDeleteProgram(ui);
    }

    void uploadShapes() {
        glGenBuffers(1, &instanceVbo);
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            const ShapeMesh& mesh = shapeMesh(static_cast<ShapeKind>(k));
            GpuShape& s = shapes[k];
            s.count = static_cast<GLsizei>(mesh.vertices.size());
            makeVertexArray(s.vao, s.vbo, mesh.vertices.data(), mesh.vertices.size() * sizeof(ShapeVertex),
                            sizeof(ShapeVertex),
                            {{0, 3, offsetof(ShapeVertex, position)},
                             {1, 1, offsetof(ShapeVertex, capShift)},
                             {2, 3, offsetof(ShapeVertex, normal)}});
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            for (GLuint a = 3; a <= 7; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }
        glBindVertexArray(0);
    }

    void uploadUi(const std::filesystem::path& fontFile) {
        try {
            font = std::make_unique<FontAtlas>(FontAtlas::load(fontFile));
        } catch (const FontError& e) {
            log::error(std::string(e.what()) + "; text labels are not drawn");
        }
        glGenTextures(1, &atlas);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (font) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width(), font->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         font->pixels().data());
        } else {
            const std::uint8_t white = 255;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        // Filled every frame; no data yet.
        makeVertexArray(uiVao, uiVbo, nullptr, 0, sizeof(UiVertex),
                        {{0, 2, offsetof(UiVertex, x)}, {1, 2, offsetof(UiVertex, u)}, {2, 4, offsetof(UiVertex, color)}});
        glBindVertexArray(0);
    }

    void rebuildBatches(const RenderView& view) {
        for (GpuBatch& b : batches) glDeleteBuffers(1, &b.vbo), glDeleteVertexArrays(1, &b.vao);
        batches.clear();
        for (const StaticBatch& sb : buildStaticBatches(view.statics)) {
            GpuBatch b;
            b.translucent = sb.translucent;
            b.count = static_cast<GLsizei>(sb.vertices.size());
            makeVertexArray(b.vao, b.vbo, sb.vertices.data(), sb.vertices.size() * sizeof(BatchVertex),
                            sizeof(BatchVertex),
                            {{0, 3, offsetof(BatchVertex, position)},
                             {1, 3, offsetof(BatchVertex, normal)},
                             {2, 4, offsetof(BatchVertex, color)}});
            batches.push_back(b);
        }
        glBindVertexArray(0);
        batchRevision = view.staticRevision;
        batchesBuilt = true;
    }

    void setLights(const LitProgram& p, const RenderView& view) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.camera.viewProjection.m[0][0]);
        int suns = std::min<int>(kMaxSuns, static_cast<int>(view.sunLights.size()));
        std::array<float, 3 * kMaxSuns> dir{}, col{};
        for (int i = 0; i < suns; ++i) {
            const SunLight& s = view.sunLights[static_cast<std::size_t>(i)];
            dir[3 * i] = s.direction.x, dir[3 * i + 1] = s.direction.y, dir[3 * i + 2] = s.direction.z;
            col[3 * i] = s.color.r, col[3 * i + 1] = s.color.g, col[3 * i + 2] = s.color.b;
        }
        Color amb = view.ambient;
        // A scene without any light shows its shapes in their own colours rather than black.
        if (suns == 0 && amb.r <= 0 && amb.g <= 0 && amb.b <= 0) amb = {1, 1, 1, 1};
        glUniform3f(p.ambient, amb.r, amb.g, amb.b);
        glUniform1i(p.sunCount, suns);
        glUniform3fv(p.sunDirection, kMaxSuns, dir.data());
        glUniform3fv(p.sunColor, kMaxSuns, col.data());
    }

    // Shapes wind counter-clockwise seen from outside. A view that turns the
    // world's handedness around (forward +Z with right +X does) shows them
    // clockwise, and so does a mirrored model.
    GLenum frontFace(bool mirrored) const { return mirrored != viewMirrored ? GL_CW : GL_CCW; }

    void drawBatches(const RenderView& view, bool translucent) {
        setLights(staticLit, view);
        glFrontFace(frontFace(false));
        for (const GpuBatch& b : batches) {
            if (b.translucent != translucent) continue;
            glBindVertexArray(b.vao);
            glDrawArrays(GL_TRIANGLES, 0, b.count);
            ++stats.drawCalls;
            stats.triangles += static_cast<std::size_t>(b.count) / 3;
        }
    }

    void uploadInstances() {
        instanceData.clear();
        for (const InstanceGroup& g : groups) instanceData.insert(instanceData.end(), g.instances.begin(), g.instances.end());
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        std::size_t bytes = instanceData.size() * sizeof(ShapeInstance);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
    }

    void drawInstances(const RenderView& view, bool translucent) {
        setLights(instancedLit, view);
        std::size_t first = 0;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (const InstanceGroup& g : groups) {
            std::size_t start = first;
            first += g.instances.size();
            if (g.translucent != translucent) continue;
            const GpuShape& s = shapes[static_cast<std::size_t>(g.shape)];
            glBindVertexArray(s.vao);
            std::size_t base = start * sizeof(ShapeInstance);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance),
                                      offset(base + offsetof(ShapeInstance, model) + c * 4 * sizeof(float)));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance), offset(base + offsetof(ShapeInstance, color)));
            glUniform1i(instancedLit.capsule, g.shape == ShapeKind::Capsule);
            // A mirrored model turns its triangles' winding around.
            glFrontFace(frontFace(g.mirrored));
            glDrawArraysInstanced(GL_TRIANGLES, 0, s.count, static_cast<GLsizei>(g.instances.size()));
            ++stats.drawCalls;
            stats.triangles += static_cast<std::size_t>(s.count) / 3 * g.instances.size();
        }
    }

    void drawUi(Runtime& runtime, int width, int height) {
        uiVertices.clear();
        Vec2 screen{static_cast<float>(width), static_cast<float>(height)};
        buildUiMesh(layoutUi(runtime, screen), font.get(), uiVertices);
        if (overlay) overlay(screen, font.get(), uiVertices);
        if (uiVertices.empty()) return;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui);
        glUniform2f(uiScreen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(uiAtlas, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        std::size_t bytes = uiVertices.size() * sizeof(UiVertex);
        if (bytes > uiCapacity) {
            uiCapacity = std::max(bytes, uiCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices.size()));
        ++stats.drawCalls;
        stats.triangles += uiVertices.size() / 3;
        glBindVertexArray(0);
    }
};

Renderer::Renderer(const std::filesystem::path& fontFile) : gpu_(std::make_unique<Gpu>()) {
    if (!glGetString(GL_VERSION)) throw GfxError("no OpenGL ES context is current");
    Gpu& g = *gpu_;
    g.staticLit.id = program({kVersion, kLighting, kStaticVertex}, {kVersion, kLitFragment}, "static scene");
    g.staticLit.locate();
    g.instancedLit.id = program({kVersion, kLighting, kInstancedVertex}, {kVersion, kLitFragment}, "instanced scene");
    g.instancedLit.locate();
    g.ui = program({kVersion, kUiVertex}, {kVersion, kUiFragment}, "interface");
    g.uiScreen = glGetUniformLocation(g.ui, "uScreen");
    g.uiAtlas = glGetUniformLocation(g.ui, "uAtlas");
    g.uploadShapes();
    g.uploadUi(fontFile);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) throw GfxError("OpenGL error " + std::to_string(e) + " while setting up");
}

Renderer::~Renderer() = default;

const FrameStats& Renderer::stats() const { return gpu_->stats; }

void Renderer::setOverlay(Overlay overlay) { gpu_->overlay = std::move(overlay); }

void Renderer::draw(Runtime& runtime, int width, int height) {
    Gpu& g = *gpu_;
    g.stats = {};
    if (width <= 0 || height <= 0) return;
    const RenderView& view = runtime.system<RenderWorld>().gather(static_cast<float>(width) / static_cast<float>(height));

    glViewport(0, 0, width, height);
    Color clear = view.hasCamera ? view.camera.clearColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (view.hasCamera) {
        if (!g.batchesBuilt || g.batchRevision != view.staticRevision) g.rebuildBatches(view);
        groupInstances(view.dynamics, g.groups);
        g.uploadInstances();
        g.viewMirrored = isMirrored(view.camera.view);
        g.stats.staticBatches = static_cast<int>(g.batches.size());
        g.stats.instanceGroups = static_cast<int>(g.groups.size());

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        g.drawBatches(view, false);
        g.drawInstances(view, false);
        // See-through shapes blend over everything opaque and hide nothing behind them.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        g.drawBatches(view, true);
        g.drawInstances(view, true);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CCW);
    }
    g.drawUi(runtime, width, height);
    glBindVertexArray(0);
}

std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR) throw GfxError("reading the window's pixels failed (OpenGL error " + std::to_string(e) + ")");
    // GL counts rows from the bottom; pictures start at the top.
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* src = &rgba[(h - 1 - y) * w * 4];
        std::uint8_t* dst = &rgb[y * w * 3];
        for (std::size_t x = 0; x < w; ++x) dst[3 * x] = src[4 * x], dst[3 * x + 1] = src[4 * x + 1], dst[3 * x + 2] = src[4 * x + 2];
    }
    return rgb;
}

void writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw GfxError("no picture to write to " + file.string());
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path partial = file;
    partial += ".partial";
    if (!stbi_write_png(partial.c_str(), width, height, 3, rgb.data(), width * 3))
        throw GfxError("cannot write " + file.string());
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        throw GfxError("cannot write " + file.string());
    }
}

}  // namespace engine::gfx
