/*
 * Draws a frame with OpenGL ES 3 and can read it back as a picture. Renderer is a thin front: the
 * GL objects, reused vectors and per-frame state live in Gpu. draw gathers a RenderView, brings
 * static batches and instance data up to date, fills the shadow map, then draws opaque shapes,
 * translucent shapes, sprites, the optional screen filter and the interface, in that order. The
 * passes share the shadow frame, the view's handedness and the instance buffer, which must be
 * ready before the lit passes. GL state stays set between passes, so each pass sets what it
 * depends on or relies on draw having done so.
 */
#include "gfx/renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "engine/fx/fx_system.h"
#include "engine/log.h"
#include "engine/render/render_world.h"
#include "engine/runtime.h"
#include "engine/ui/rect_layout.h"
#include "gfx/draw_batches.h"
#include "gfx/font_atlas.h"
#include "gfx/gl_api.h"
#include "gfx/shadow_frame.h"
#include "gfx/shape_mesh.h"
#include "gfx/ui_mesh.h"
#include "gfx/world_sprites.h"

namespace engine::gfx {
namespace {

// The shader text in kLighting spells out the same 4 for its arrays and its loop, and setLights
// sends this many elements, so the two must change together.
constexpr int kMaxSuns = 4;

// GLSL accepts the version directive only ahead of everything else, so this is the first part of
// each shader.
constexpr const char* kVersion = "#version 300 es\n";

// Lit per vertex: every corner of a face has the face's normal, so the face
// comes out in one flat shade, which is what a software rasteriser can afford
// at full screen. The first sun casts shadows, so its light is kept apart from
// the rest: the fragment takes it away where the shadow map says it is blocked.
// The shadow map's coordinates are taken a little off the surface, along its
// normal, so a face never shadows itself.
constexpr const char* kLighting = R"(
uniform vec3 uAmbient;
uniform int uSunCount;
uniform vec3 uSunDirection[4];
uniform vec3 uSunColor[4];
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;
out vec3 vBase;
out vec3 vSun;
#ifdef SHADOWS
out highp vec3 vShadow;
#endif
out float vAlpha;
void light(vec3 worldPosition, vec3 n, vec4 color) {
    vec3 base = uAmbient;
    vec3 sun = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uSunCount) break;
        vec3 c = uSunColor[i] * max(dot(n, -uSunDirection[i]), 0.0);
        if (i == 0) sun = c;
        else base += c;
    }
    vBase = color.rgb * base;
    vSun = color.rgb * sun;
    vAlpha = color.a;
#ifdef SHADOWS
    vShadow = (uShadowMatrix * vec4(worldPosition + n * uShadowOffset, 1.0)).xyz;
#endif
}
)";

// One comparing lookup with linear filtering: the hardware blends the four
// nearest texels' answers, which softens the edge for the price of one tap.
// Outside the map (beyond the covered area) nothing is shadowed. Without
// SHADOWS the lookup is compiled out: a software rasteriser pays for it in
// every pixel even where it is skipped.
constexpr const char* kLitFragment = R"(precision mediump float;
uniform float uShadowStrength;
in vec3 vBase;
in vec3 vSun;
in float vAlpha;
out vec4 outColor;
#ifdef SHADOWS
uniform highp sampler2DShadow uShadow;
in highp vec3 vShadow;
#endif
void main() {
    float lit = 1.0;
#ifdef SHADOWS
    if (all(greaterThan(vShadow, vec3(0.0))) && all(lessThan(vShadow, vec3(1.0))))
        lit = 1.0 - uShadowStrength * (1.0 - texture(uShadow, vShadow));
#endif
    outColor = vec4(vBase + vSun * lit, vAlpha);
}
)";

// Goes into both stages or neither: a fragment shader that reads vShadow does not link with a
// vertex shader that lacks it.
constexpr const char* kShadowsOn = "#define SHADOWS 1\n";

// Static batches hold world positions already, so there is no model matrix here and aPosition goes
// straight to light().
constexpr const char* kStaticVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
void main() {
    light(aPosition, aNormal, aColor);
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Mirrors capsuleStretch(), capsuleNormal() and worldNormal() in shape_mesh.cpp.
constexpr const char* kInstancePlacement = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in float aCapShift;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform bool uCapsule;
void place(out vec4 world, out vec3 worldNormal) {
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
    worldNormal = normalize(mat3(model) * (n / squared));
    world = model * vec4(p, 1.0);
}
)";

// Uses light() and place() and the attributes declared with them, so those parts must come earlier
// in the source.
constexpr const char* kInstancedVertex = R"(
uniform mat4 uViewProjection;
void main() {
    vec4 world;
    vec3 n;
    place(world, n);
    light(world.xyz, n, aColor);
    gl_Position = uViewProjection * world;
}
)";

// The shadow map needs depth only.
constexpr const char* kStaticDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Goes through the same place() as the lit shader, so a stretched capsule casts the outline it is
// drawn with. The normal is worked out but not used.
constexpr const char* kInstancedDepthVertex = R"(
uniform mat4 uViewProjection;
void main() {
    vec4 world;
    vec3 n;
    place(world, n);
    gl_Position = uViewProjection * world;
}
)";

// ES needs a fragment shader to link a program, even when only depth is written.
constexpr const char* kDepthFragment = R"(precision mediump float;
void main() {}
)";

// Positions come in pixels with y pointing down. On an 800 by 600 screen, (0, 0) maps to (-1, 1)
// and (800, 600) to (1, -1).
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

// Particles and labels in the world; they share the widgets' fragment shader.
constexpr const char* kSpriteVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The texture gives coverage only, in its red channel, and the colour comes from the vertex. That
// is why the font atlas and the particle spot can share this shader.
constexpr const char* kUiFragment = R"(precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
    outColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// One triangle that covers the screen, from the vertex numbers alone.
constexpr const char* kScreenVertex = R"(out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The security camera's picture. The grain comes from an integer hash of the
// pixel and the frame, exact on every GPU (a sine-based hash falls apart at
// mediump and on some drivers even at highp).
constexpr const char* kFilterFragment = R"(precision highp float;
precision highp int;
uniform sampler2D uScene;
uniform uint uFrame;
uniform float uGrain;
uniform float uScanlines;
uniform float uSpacing;
uniform float uVignette;
uniform float uDesaturate;
uniform vec3 uTint;
in vec2 vUv;
out vec4 outColor;
float noise(uvec2 p) {
    uint h = p.x * 1973u + p.y * 9277u + uFrame * 26699u;
    h ^= h >> 16; h *= 0x7feb352du; h ^= h >> 15; h *= 0x846ca68bu; h ^= h >> 16;
    return float(h & 0xffffu) / 65535.0;
}
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(c, vec3(grey), uDesaturate) * uTint;
    c *= 1.0 - uScanlines * (0.5 + 0.5 * cos(gl_FragCoord.y * 6.2831853 / uSpacing));
    vec2 d = vUv - 0.5;
    c *= 1.0 - uVignette * min(1.0, dot(d, d) * 2.0);
    c += (noise(uvec2(gl_FragCoord.xy)) - 0.5) * uGrain;
    outColor = vec4(c, 1.0);
}
)";

// Shaders are put together from parts: the version line, shared functions, the body.
GLuint compile(GLenum stage, std::initializer_list<const char*> parts, const char* name) {
    // Returns a shader the caller must delete, or throws GfxError with the driver's log.
    GLuint s = glCreateShader(stage);
    std::vector<const char*> sources(parts);
    // The null length array tells GL that each part ends at its zero byte.
    glShaderSource(s, static_cast<GLsizei>(sources.size()), sources.data(), nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        // Nobody else knows this id yet, so it has to go before the throw.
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
        // The vertex shader is already made when the fragment shader fails, and this function is
        // its only holder.
        glDeleteShader(vs);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program, so no
    // shader ids need keeping.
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

// With a buffer bound, GL reads the pointer argument as a byte offset into it; this makes the cast
// in one place.
const void* offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// One vertex input: its location in the shader, how many floats it has and its byte offset within
// a vertex.
struct Attribute {
    GLuint index;
    GLint floats;
    std::size_t offset;
};

// A vertex array over one buffer of interleaved float vertices, left bound.
void makeVertexArray(GLuint& vao, GLuint& vbo, const void* data, std::size_t bytes, GLsizei stride,
                     std::initializer_list<Attribute> attributes) {
    glGenVertexArrays(1, &vao);
    // The order matters: attribute pointers are recorded in the bound vertex array, together with
    // the buffer bound to GL_ARRAY_BUFFER at that moment.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // With no bytes the buffer gets no storage yet; StreamBuffer::upload allocates it at the first
    // use.
    if (bytes > 0) glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.floats, GL_FLOAT, GL_FALSE, stride, offset(a.offset));
    }
}

// Uniform locations of a program that calls light(). One the linker dropped stays -1, and GL
// ignores a write to -1, so setLights can set the shadow values on the plain programs too.
struct LitProgram {
    GLuint id = 0;
    GLint viewProjection = -1, ambient = -1, sunCount = -1, sunDirection = -1, sunColor = -1, capsule = -1;
    GLint shadowMatrix = -1, shadowOffset = -1, shadowStrength = -1, shadowMap = -1;
    void locate() {
        viewProjection = glGetUniformLocation(id, "uViewProjection");
        ambient = glGetUniformLocation(id, "uAmbient");
        sunCount = glGetUniformLocation(id, "uSunCount");
        sunDirection = glGetUniformLocation(id, "uSunDirection");
        sunColor = glGetUniformLocation(id, "uSunColor");
        capsule = glGetUniformLocation(id, "uCapsule");
        shadowMatrix = glGetUniformLocation(id, "uShadowMatrix");
        shadowOffset = glGetUniformLocation(id, "uShadowOffset");
        shadowStrength = glGetUniformLocation(id, "uShadowStrength");
        shadowMap = glGetUniformLocation(id, "uShadow");
    }
};

// The static depth shader has no uCapsule, so capsule stays -1 there; only the instanced one uses
// it.
struct DepthProgram {
    GLuint id = 0;
    GLint viewProjection = -1, capsule = -1;
    void locate() {
        viewProjection = glGetUniformLocation(id, "uViewProjection");
        capsule = glGetUniformLocation(id, "uCapsule");
    }
};

struct FilterProgram {
    GLuint id = 0;
    GLint scene = -1, frame = -1, grain = -1, scanlines = -1, spacing = -1, vignette = -1, desaturate = -1, tint = -1;
    void locate() {
        scene = glGetUniformLocation(id, "uScene");
        frame = glGetUniformLocation(id, "uFrame");
        grain = glGetUniformLocation(id, "uGrain");
        scanlines = glGetUniformLocation(id, "uScanlines");
        spacing = glGetUniformLocation(id, "uSpacing");
        vignette = glGetUniformLocation(id, "uVignette");
        desaturate = glGetUniformLocation(id, "uDesaturate");
        tint = glGetUniformLocation(id, "uTint");
    }
};

// One static batch on the GPU. count is in vertices, three to a triangle.
struct GpuBatch {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
    bool translucent = false;
};

struct GpuShape {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
};

// A vertex buffer refilled every frame, grown when a frame needs more.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;
    // In bytes, as allocated on the GPU; the contents of one frame may be shorter.
    std::size_t capacity = 0;
    void upload(const void* data, std::size_t bytes) {
        // The vertex array stays bound, and the callers' glDrawArrays right after the upload
        // relies on that.
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (bytes > capacity) {
            // At least doubles, so a slowly growing frame does not allocate each time: from 1000
            // bytes, a need of 1200 gives 2000 and a need of 5000 gives 5000.
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    void release() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        // GL ignores the deletion of name 0, so a second release does nothing.
        vao = vbo = 0;
        capacity = 0;
    }
};

// Shadows lighten rather than black out: the ambient light already darkens a
// shadowed face, and a casual game's rooms should stay friendly.
constexpr float kShadowStrength = 0.8f;
// How far off the surface the map is read, in texels of the map.
constexpr float kShadowOffsetTexels = 1.5f;

}  // namespace

// Owns the renderer's GL objects. The ids start at 0 and are filled in by the Renderer
// constructor; if that throws midway, the destructor deletes what exists and GL ignores the zeros.
// The context must still be current when it runs.
struct Renderer::Gpu {
    // With and without the shadow lookup.
    LitProgram staticShadowed, instancedShadowed, staticPlain, instancedPlain;
    DepthProgram staticDepth, instancedDepth;
    FilterProgram filter;
    GLuint ui = 0, sprite = 0;
    GLint uiScreen = -1, uiAtlas = -1, spriteViewProjection = -1, spriteAtlas = -1;
    // Indexed by the value of ShapeKind, in uploadShapes and forGroups alike, so the size must
    // cover every kind that is drawn.
    std::array<GpuShape, 6> shapes{};
    GLuint instanceVbo = 0;
    std::size_t instanceCapacity = 0;
    std::vector<GpuBatch> batches;
    std::uint64_t batchRevision = 0;
    // Kept apart from the revision, because the first view's revision may equal the initial 0 and
    // would then look already built.
    bool batchesBuilt = false;
    Bounds staticBounds;
    StreamBuffer uiStream, particleStream, labelStream;
    GLuint atlas = 0, spot = 0;
    std::unique_ptr<FontAtlas> font;
    // This and the vectors below are refilled each frame and kept as members so that their memory
    // is reused.
    std::vector<InstanceGroup> groups;
    std::vector<ShapeInstance> instanceData;
    std::vector<UiVertex> uiVertices;
    WorldSprites sprites;
    Overlay overlay;
    FrameStats stats;
    bool viewMirrored = false;

    // The sun's depth, seen from the sun.
    GLuint shadowMap = 0, shadowFbo = 0;
    ShadowFrame shadow;
    ShadowBudget shadowBudget;
    // The start of the previous draw; it is read only when that frame had shadows.
    std::chrono::steady_clock::time_point lastDraw{};
    bool shadowedLastFrame = false;
    // The scene drawn off screen when a screen filter reworks it.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, emptyVao = 0;
    int sceneWidth = 0, sceneHeight = 0;
    // Set once and not cleared, so a driver that refuses the off-screen target is asked a single
    // time and the error is logged once.
    bool filterBroken = false;

    ~Gpu() {
        for (GpuBatch& b : batches) glDeleteBuffers(1, &b.vbo), glDeleteVertexArrays(1, &b.vao);
        for (GpuShape& s : shapes) glDeleteBuffers(1, &s.vbo), glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &instanceVbo);
        uiStream.release();
        particleStream.release();
        labelStream.release();
        releaseSceneTarget();
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowMap);
        glDeleteTextures(1, &atlas);
        glDeleteTextures(1, &spot);
        for (GLuint p : {staticShadowed.id, instancedShadowed.id, staticPlain.id, instancedPlain.id, staticDepth.id,
                         instancedDepth.id, filter.id, ui, sprite})
            glDeleteProgram(p);
    }

    // Uploads one mesh per shape kind. Each vertex array mixes two sources: attributes 0 to 2 from
    // the mesh, and 3 to 7 from the shared instance buffer.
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
                // A divisor of 1 advances the attribute once per instance: 3 to 6 are the model
                // matrix's columns and 7 is the colour. Their pointers are set in forGroups, since
                // they differ for each group.
                glVertexAttribDivisor(a, 1);
            }
        }
        glBindVertexArray(0);
    }

    // Works on whichever texture is bound. The minifying filter has to be set, because GL's
    // default expects mipmaps and a texture without them would not be complete.
    static void textureParameters(GLint filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    void uploadUi(const std::filesystem::path& fontFile) {
        // A font that cannot be read is not fatal: font stays null, and the later steps check it
        // or pass the null on.
        try {
            font = std::make_unique<FontAtlas>(FontAtlas::load(fontFile));
        } catch (const FontError& e) {
            log::error(std::string(e.what()) + "; text labels are not drawn");
        }
        glGenTextures(1, &atlas);
        glBindTexture(GL_TEXTURE_2D, atlas);
        // Rows are one byte per texel and tightly packed; GL's default of 4 would misread a width
        // that is no multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (font) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width(), font->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         font->pixels().data());
        } else {
            // A single full texel, so the shader's multiplication leaves plain widgets at their
            // own opacity.
            const std::uint8_t white = 255;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
        }
        textureParameters(GL_LINEAR);

        constexpr int kSpot = 32;
        std::vector<std::uint8_t> spotPixels = spotTexture(kSpot);
        glGenTextures(1, &spot);
        glBindTexture(GL_TEXTURE_2D, spot);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSpot, kSpot, 0, GL_RED, GL_UNSIGNED_BYTE, spotPixels.data());
        textureParameters(GL_LINEAR);

        // Filled every frame; no data yet.
        makeVertexArray(uiStream.vao, uiStream.vbo, nullptr, 0, sizeof(UiVertex),
                        {{0, 2, offsetof(UiVertex, x)}, {1, 2, offsetof(UiVertex, u)}, {2, 4, offsetof(UiVertex, color)}});
        // Both streams share one vertex layout but have a buffer each, as they are drawn with
        // different textures.
        for (StreamBuffer* s : {&particleStream, &labelStream})
            makeVertexArray(s->vao, s->vbo, nullptr, 0, sizeof(SpriteVertex),
                            {{0, 3, offsetof(SpriteVertex, position)},
                             {1, 2, offsetof(SpriteVertex, u)},
                             {2, 4, offsetof(SpriteVertex, color)}});
        glBindVertexArray(0);
    }

    void makeShadowMap() {
        glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        // 16 bits hold a millimetre over 60 m of depth and halve what every lookup reads.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        // Linear filtering of a comparing sampler blends four answers: soft edges.
        textureParameters(GL_LINEAR);
        // A sampler2DShadow needs the compare mode. With LEQUAL the lookup gives 1 where the point
        // is no farther from the sun than the stored depth, which means lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has depth alone, so colour writing and reading are switched off for it.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Thrown only after the window's framebuffer is bound again.
        if (status != GL_FRAMEBUFFER_COMPLETE)
            throw GfxError("the shadow map cannot be drawn into (framebuffer status " + std::to_string(status) + ")");
        // Holds no attributes: the filter's triangle is computed from gl_VertexID.
        glGenVertexArrays(1, &emptyVao);
    }

    void releaseSceneTarget() {
        glDeleteFramebuffers(1, &sceneFbo);
        glDeleteTextures(1, &sceneColor);
        glDeleteRenderbuffers(1, &sceneDepth);
        sceneFbo = sceneColor = sceneDepth = 0;
        // Zero sizes and ids make the next sceneTarget call build from scratch.
        sceneWidth = sceneHeight = 0;
    }

    // The off-screen picture at the window's size, remade when that changes.
    // False when the driver cannot draw into one: the frame goes unfiltered.
    bool sceneTarget(int width, int height) {
        if (filterBroken) return false;
        if (sceneFbo && width == sceneWidth && height == sceneHeight) return true;
        releaseSceneTarget();
        glGenTextures(1, &sceneColor);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        // The byte size here and the depth storage below must both follow the window, as the
        // attachments are drawn into together.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Read back pixel for pixel.
        textureParameters(GL_NEAREST);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log::error("the screen filter cannot draw off screen (framebuffer status " + std::to_string(status) +
                       "); the picture is shown unfiltered");
            // The half-made target is freed at once, since later calls return early and would not
            // get to it.
            releaseSceneTarget();
            filterBroken = true;
            return false;
        }
        sceneWidth = width;
        sceneHeight = height;
        return true;
    }

    void rebuildBatches(const RenderView& view) {
        // The old buffers go first; GpuBatch holds bare ids and does not delete them itself.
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
        // Kept with the batches so that drawShadowMap need not go through the static shapes each
        // frame.
        staticBounds = shapeBounds(view.statics);
        batchRevision = view.staticRevision;
        batchesBuilt = true;
    }

    // The sun that casts: the brightest, listed first to the shaders.
    static std::size_t castingSun(const RenderView& view) {
        std::size_t best = 0;
        float bright = -1;
        for (std::size_t i = 0; i < view.sunLights.size(); ++i) {
            const Color& c = view.sunLights[i].color;
            if (float b = c.r + c.g + c.b; b > bright) bright = b, best = i;
        }
        return best;
    }

    // Makes the program current and sets its uniforms other than uCapsule, so callers can go
    // straight on to their draws.
    void setLights(const LitProgram& p, const RenderView& view) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.camera.viewProjection.m[0][0]);
        int suns = std::min<int>(kMaxSuns, static_cast<int>(view.sunLights.size()));
        std::array<float, 3 * kMaxSuns> dir{}, col{};
        std::size_t first = castingSun(view);
        for (int i = 0; i < suns; ++i) {
            // The casting sun goes first; the one it displaces takes its place.
            std::size_t k = static_cast<std::size_t>(i);
            // With suns A, B and C and C the brightest, first is 2: slot 0 takes C, slot 1 keeps B
            // and slot 2 takes A.
            std::size_t from = k == 0 ? first : (k == first ? 0 : k);
            const SunLight& s = view.sunLights[from];
            dir[3 * k] = s.direction.x, dir[3 * k + 1] = s.direction.y, dir[3 * k + 2] = s.direction.z;
            col[3 * k] = s.color.r, col[3 * k + 1] = s.color.g, col[3 * k + 2] = s.color.b;
        }
        Color amb = view.ambient;
        // A scene without any light shows its shapes in their own colours rather than black.
        if (suns == 0 && amb.r <= 0 && amb.g <= 0 && amb.b <= 0) amb = {1, 1, 1, 1};
        glUniform3f(p.ambient, amb.r, amb.g, amb.b);
        glUniform1i(p.sunCount, suns);
        // The arrays go up whole, with zeros in the unused slots; the shader stops at uSunCount.
        glUniform3fv(p.sunDirection, kMaxSuns, dir.data());
        glUniform3fv(p.sunColor, kMaxSuns, col.data());

        // Without a map every lookup lands outside it (at 2, 2, 2): nothing is shadowed.
        Mat4 far = Mat4::trs({2, 2, 2}, Quat::identity(), {0, 0, 0});
        const Mat4& m = shadow.casts ? shadow.textureMatrix : far;
        glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, &m.m[0][0]);
        // The offset is a length in the world, so it grows with the area one texel covers.
        glUniform1f(p.shadowOffset, shadow.casts ? shadow.texel * kShadowOffsetTexels : 0.0f);
        glUniform1f(p.shadowStrength, kShadowStrength);
        // Texture unit 1, where draw binds the shadow map; unit 0 is left to the sprite, filter
        // and interface textures.
        glUniform1i(p.shadowMap, 1);
    }

    // Shapes wind counter-clockwise seen from outside. A view that turns the
    // world's handedness around (forward +Z with right +X does) shows them
    // clockwise, and so does a mirrored model.
    GLenum frontFace(bool mirrored) const { return mirrored != viewMirrored ? GL_CW : GL_CCW; }

    // Both choices follow this frame's shadow.casts, so drawShadowMap must run before any lit
    // pass.
    const LitProgram& staticLit() const { return shadow.casts ? staticShadowed : staticPlain; }
    const LitProgram& instancedLit() const { return shadow.casts ? instancedShadowed : instancedPlain; }

    void drawBatches(const RenderView& view, bool translucent) {
        // Also makes the program current. It is repeated for the opaque and the translucent pass,
        // because other programs run in between.
        setLights(staticLit(), view);
        // Batches carry no mirrored flag, so only the view's handedness decides the winding.
        glFrontFace(frontFace(false));
        for (const GpuBatch& b : batches) {
            if (b.translucent != translucent) continue;
            glBindVertexArray(b.vao);
            glDrawArrays(GL_TRIANGLES, 0, b.count);
            ++stats.drawCalls;
            stats.triangles += static_cast<std::size_t>(b.count) / 3;
        }
    }

    // Puts the instances of all groups into one buffer, in the order of groups. forGroups works
    // out the offsets from that same order, so groups must not change between this call and the
    // frame's last draw.
    void uploadInstances() {
        instanceData.clear();
        for (const InstanceGroup& g : groups) instanceData.insert(instanceData.end(), g.instances.begin(), g.instances.end());
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        std::size_t bytes = instanceData.size() * sizeof(ShapeInstance);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        // Overwrites from the start; what an earlier, larger frame left behind it is not drawn.
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
    }

    // Each group of instances, with its instance attributes pointed at its part
    // of the buffer; `each` draws it.
    template <class Draw>
    void forGroups(bool translucent, GLint capsuleUniform, Draw each) {
        std::size_t first = 0;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (const InstanceGroup& g : groups) {
            // The running count moves on before the translucent test, so skipped groups still take
            // up their place. With groups of 3, 2 and 4 instances, the third starts at instance 5
            // even when the second is passed over.
            std::size_t start = first;
            first += g.instances.size();
            if (g.translucent != translucent) continue;
            const GpuShape& s = shapes[static_cast<std::size_t>(g.shape)];
            glBindVertexArray(s.vao);
            std::size_t base = start * sizeof(ShapeInstance);
            // ES 3.0 cannot start a draw at a given instance, so the pointers are moved instead.
            // The matrix takes four attributes, one per column of four floats: 0, 16, 32 and 48
            // bytes in.
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance),
                                      offset(base + offsetof(ShapeInstance, model) + c * 4 * sizeof(float)));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance), offset(base + offsetof(ShapeInstance, color)));
            // Goes to the program in use, so the caller must have made current the one this
            // location belongs to.
            glUniform1i(capsuleUniform, g.shape == ShapeKind::Capsule);
            // Runs with the group's vertex array bound and just before its draw, the place for
            // state that changes per group.
            each(g, s);
            glDrawArraysInstanced(GL_TRIANGLES, 0, s.count, static_cast<GLsizei>(g.instances.size()));
            ++stats.drawCalls;
            stats.triangles += static_cast<std::size_t>(s.count) / 3 * g.instances.size();
        }
    }

    void drawInstances(const RenderView& view, bool translucent) {
        const LitProgram& lit = instancedLit();
        setLights(lit, view);
        // A mirrored model turns its triangles' winding around.
        forGroups(translucent, lit.capsule, [&](const InstanceGroup& g, const GpuShape&) { glFrontFace(frontFace(g.mirrored)); });
    }

    // The opaque shapes' depth as the casting sun sees them. Both faces go in
    // (a plane casts too), pushed back a little so lit faces do not shadow
    // themselves.
    void drawShadowMap(const RenderView& view, float aspect) {
        // The map must cover whatever casts: the static bounds widened by the opaque moving
        // shapes. See-through ones cast nothing and would only stretch it.
        Bounds casters = staticBounds;
        for (const DrawItem& d : view.dynamics)
            if (d.color.a >= 1) casters.addShape(d.model);
        // Reset before the early returns, so a frame without shadows does not use the last one's
        // matrix and picks the plain programs.
        shadow = {};
        if (view.sunLights.empty() || !shadowBudget.affordable()) return;
        shadow = fitShadow(view.camera, aspect, view.sunLights[castingSun(view)].direction, casters);
        if (!shadow.casts) return;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        // glClear obeys the depth mask; with writing off, the map would keep the depths of an
        // earlier frame.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 4.0f);
        glUseProgram(staticDepth.id);
        glUniformMatrix4fv(staticDepth.viewProjection, 1, GL_FALSE, &shadow.lightViewProjection.m[0][0]);
        for (const GpuBatch& b : batches) {
            if (b.translucent) continue;
            glBindVertexArray(b.vao);
            glDrawArrays(GL_TRIANGLES, 0, b.count);
            ++stats.drawCalls;
        }
        glUseProgram(instancedDepth.id);
        glUniformMatrix4fv(instancedDepth.viewProjection, 1, GL_FALSE, &shadow.lightViewProjection.m[0][0]);
        // Nothing to set per group: with culling off, a mirrored model's winding does not matter.
        forGroups(false, instancedDepth.capsule, [](const InstanceGroup&, const GpuShape&) {});
        glDisable(GL_POLYGON_OFFSET_FILL);
        // The viewport still has the map's size here; draw sets it again for the window.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++stats.shadowPasses;
    }

    // Builds the frame's particles and labels as quads turned by the camera's facing, then draws
    // each kind in one call. It runs after the shapes, whose depth hides sprites behind walls.
    void drawSprites(Runtime& runtime, const RenderView& view) {
        Facing facing = facingOf(view.camera);
        sprites.buildParticles(runtime.system<FxSystem>().effects(), facing);
        if (font) sprites.buildLabels(runtime, *font, facing);
        const std::vector<SpriteVertex>& particles = sprites.particles();
        // Without a font, labels only needs something to refer to; the checks on font below keep
        // the particles from being drawn twice.
        const std::vector<SpriteVertex>& labels = font ? sprites.labels() : particles;
        // Six vertices, two triangles, make one quad.
        stats.particles = particles.size() / 6;
        if (particles.empty() && (!font || labels.empty())) return;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Tested against depth but not written to it, so sprites do not cut holes into each other.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha has its own factors: source alpha is added in full, so blending over an opaque
        // pixel leaves the target's alpha at 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(sprite);
        glUniformMatrix4fv(spriteViewProjection, 1, GL_FALSE, &view.camera.viewProjection.m[0][0]);
        glUniform1i(spriteAtlas, 0);
        glActiveTexture(GL_TEXTURE0);
        auto draw = [&](StreamBuffer& stream, const std::vector<SpriteVertex>& vertices, GLuint texture) {
            if (vertices.empty()) return;
            glBindTexture(GL_TEXTURE_2D, texture);
            stream.upload(vertices.data(), vertices.size() * sizeof(SpriteVertex));
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
            ++stats.drawCalls;
            stats.triangles += vertices.size() / 3;
        };
        draw(particleStream, particles, spot);
        // Labels last: a readout stays readable through the puffs around it.
        if (font) {
            draw(labelStream, labels, atlas);
            stats.labels = labels.size() / 6;
        }
        // Puts back the depth settings the opaque passes use.
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }

    // Copies the off-screen picture to the window through the filter shader, as one triangle
    // covering the screen.
    void drawFilter(const ScreenLook& look, std::uint64_t frame, int height) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(filter.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneColor);
        glUniform1i(filter.scene, 0);
        // Only feeds the grain's hash, so cutting it to 24 bits merely makes the pattern start
        // over.
        glUniform1ui(filter.frame, static_cast<GLuint>(frame & 0xffffffu));
        glUniform1f(filter.grain, look.grain);
        glUniform1f(filter.scanlines, look.scanlines);
        // Spacing is given for a 720-line picture, so lines look alike on any window.
        glUniform1f(filter.spacing, std::max(1.0f, look.scanlineSpacing * static_cast<float>(height) / 720.0f));
        glUniform1f(filter.vignette, look.vignette);
        glUniform1f(filter.desaturate, look.desaturate);
        glUniform3f(filter.tint, look.tint.r, look.tint.g, look.tint.b);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        ++stats.filtered;
    }

    void drawUi(Runtime& runtime, int width, int height) {
        uiVertices.clear();
        Vec2 screen{static_cast<float>(width), static_cast<float>(height)};
        // Without a font a null goes in; solid widgets still work through the white texel uploadUi
        // made.
        buildUiMesh(layoutUi(runtime, screen), font.get(), uiVertices);
        // Appended after the game's widgets to the same list, so it lies on top of them and shares
        // their draw call.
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
        uiStream.upload(uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices.size()));
        ++stats.drawCalls;
        stats.triangles += uiVertices.size() / 3;
        glBindVertexArray(0);
    }
};

namespace {

// Before anything is made on the GPU: without the GL functions even the
// clean-up of a half-made renderer could not run.
void requireContext() {
    // glGetString returns null when no context is current, so loaded functions alone are not
    // enough.
    if (!gl::loaded() || !glGetString(GL_VERSION)) throw GfxError("no OpenGL ES context is current");
}

}  // namespace

// The comma operator runs requireContext before Gpu is made. When a later step throws, gpu_ is
// already complete and frees what was created.
Renderer::Renderer(const std::filesystem::path& fontFile) : gpu_((requireContext(), std::make_unique<Gpu>())) {
    Gpu& g = *gpu_;
    for (bool shadowed : {true, false}) {
        // An empty string is a valid shader part, so both variants go through the same list.
        const char* define = shadowed ? kShadowsOn : "";
        LitProgram& st = shadowed ? g.staticShadowed : g.staticPlain;
        LitProgram& in = shadowed ? g.instancedShadowed : g.instancedPlain;
        st.id = program({kVersion, define, kLighting, kStaticVertex}, {kVersion, define, kLitFragment}, "static scene");
        st.locate();
        in.id = program({kVersion, define, kLighting, kInstancePlacement, kInstancedVertex}, {kVersion, define, kLitFragment},
                        "instanced scene");
        in.locate();
    }
    g.staticDepth.id = program({kVersion, kStaticDepthVertex}, {kVersion, kDepthFragment}, "static shadow");
    g.staticDepth.locate();
    g.instancedDepth.id = program({kVersion, kInstancePlacement, kInstancedDepthVertex}, {kVersion, kDepthFragment},
                                  "instanced shadow");
    g.instancedDepth.locate();
    g.filter.id = program({kVersion, kScreenVertex}, {kVersion, kFilterFragment}, "screen filter");
    g.filter.locate();
    g.ui = program({kVersion, kUiVertex}, {kVersion, kUiFragment}, "interface");
    g.uiScreen = glGetUniformLocation(g.ui, "uScreen");
    g.uiAtlas = glGetUniformLocation(g.ui, "uAtlas");
    g.sprite = program({kVersion, kSpriteVertex}, {kVersion, kUiFragment}, "world sprite");
    g.spriteViewProjection = glGetUniformLocation(g.sprite, "uViewProjection");
    g.spriteAtlas = glGetUniformLocation(g.sprite, "uAtlas");
    g.uploadShapes();
    g.uploadUi(fontFile);
    g.makeShadowMap();
    // GL keeps an error flag until it is read, so one check at the end covers the calls above.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) throw GfxError("OpenGL error " + std::to_string(e) + " while setting up");
}

// Defaulted here, where Gpu is a complete type, as unique_ptr needs to delete it.
Renderer::~Renderer() = default;

// The reference stays valid as long as the renderer, but its contents are reset at the next draw.
const FrameStats& Renderer::stats() const { return gpu_->stats; }

void Renderer::setOverlay(Overlay overlay) { gpu_->overlay = std::move(overlay); }

void Renderer::draw(Runtime& runtime, int width, int height) {
    Gpu& g = *gpu_;
    g.stats = {};
    auto now = std::chrono::steady_clock::now();
    // Measures from the start of the last draw to the start of this one, so it covers the whole
    // frame and not just the GL calls. Only frames that had shadows are recorded.
    if (g.shadowedLastFrame && !g.shadowBudget.record(std::chrono::duration<double>(now - g.lastDraw).count())) {
        // On stderr, not in the game's log: whether it happens depends on the
        // machine's load, and a scripted run's log must come out the same.
        std::fprintf(stderr, "shadows turned off: frames took %.1f ms with them, more than this machine can give at 60 fps\n",
                     g.shadowBudget.lastMedian() * 1000);
    }
    g.lastDraw = now;
    // Cleared before the size check: while the window has no area nothing is drawn, and that gap
    // must not count against the shadows.
    g.shadowedLastFrame = false;
    if (width <= 0 || height <= 0) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const RenderView& view = runtime.system<RenderWorld>().gather(aspect);

    if (view.hasCamera) {
        // Static geometry is uploaded again only when its revision moves, so a still scene costs
        // no upload here.
        if (!g.batchesBuilt || g.batchRevision != view.staticRevision) g.rebuildBatches(view);
        groupInstances(view.dynamics, g.groups);
        g.uploadInstances();
        // Must be set before the first lit draw, as frontFace compares each model's winding with
        // it.
        g.viewMirrored = isMirrored(view.camera.view);
        g.stats.staticBatches = static_cast<int>(g.batches.size());
        g.stats.instanceGroups = static_cast<int>(g.groups.size());
        // Draws from the batches and instances just uploaded and binds its own framebuffer, so it
        // sits between the uploads and the binding of the frame's target.
        g.drawShadowMap(view, aspect);
        g.shadowedLastFrame = g.shadow.casts;
    }

    // sceneTarget comes last in the condition, so the off-screen buffers are made only when a
    // filter is really wanted.
    const bool filtered = view.hasCamera && view.hasFilter && g.sceneTarget(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, filtered ? g.sceneFbo : 0);
    glViewport(0, 0, width, height);
    Color clear = view.hasCamera ? view.camera.clearColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    // The clear below would skip depth if writing were still off from an earlier pass.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (view.hasCamera) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.shadowMap);
        glActiveTexture(GL_TEXTURE0);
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
        // Depth is still tested, so opaque shapes in front keep hiding the translucent ones.
        glDepthMask(GL_FALSE);
        g.drawBatches(view, true);
        g.drawInstances(view, true);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CCW);
        g.drawSprites(runtime, view);
    }
    if (filtered) {
        // The depth of the off-screen picture is not needed again.
        glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
        const GLenum depth = GL_DEPTH_ATTACHMENT;
        // Tells the driver it need not store the depth, which can save memory traffic on tiled
        // GPUs.
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
        g.drawFilter(view.filter, runtime.frameCount(), height);
    }
    // Drawn after the filter and onto the window, so texts and buttons stay free of grain and scan
    // lines. Without a camera this is all there is, over black.
    g.drawUi(runtime, width, height);
    glBindVertexArray(0);
}

// Reads the framebuffer that is bound, which is the window's after draw, and returns tightly
// packed RGB rows. An empty size gives an empty vector.
std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // Read as RGBA because ES guarantees that format for a normalised colour buffer; the alpha is
    // dropped below.
    std::vector<std::uint8_t> rgba(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR) throw GfxError("reading the window's pixels failed (OpenGL error " + std::to_string(e) + ")");
    // GL counts rows from the bottom; pictures start at the top.
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (std::size_t y = 0; y < h; ++y) {
        // With three rows, output row 0 takes GL's row 2, row 1 stays and row 2 takes row 0.
        const std::uint8_t* src = &rgba[(h - 1 - y) * w * 4];
        std::uint8_t* dst = &rgb[y * w * 3];
        for (std::size_t x = 0; x < w; ++x) dst[3 * x] = src[4 * x], dst[3 * x + 1] = src[4 * x + 1], dst[3 * x + 2] = src[4 * x + 2];
    }
    return rgb;
}

void writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb) {
    // The length must be exactly three bytes per pixel, since the PNG writer below gets only a
    // pointer and would read past a shorter buffer.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw GfxError("no picture to write to " + file.string());
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path partial = file;
    partial += ".partial";
    if (!stbi_write_png(partial.c_str(), width, height, 3, rgb.data(), width * 3))
        throw GfxError("cannot write " + file.string());
    std::error_code ec;
    // The error_code form does not throw, so the partial file can be removed first and the failure
    // reported as a GfxError.
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        // Reuses ec so that a failed removal does not throw and hide the message below.
        std::filesystem::remove(partial, ec);
        throw GfxError("cannot write " + file.string());
    }
}

}  // namespace engine::gfx
