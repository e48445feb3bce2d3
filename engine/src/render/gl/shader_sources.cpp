// The GLSL text of every program, in parts that the passes put together: the
// version line, an optional define, shared functions, then a stage's body
// (see shader_sources.h for which parts make which program).
#include "render/gl/shader_sources.h"

namespace engine::gfx::glsl {

const char* const kVersion = "#version 300 es\n";

// Lit per vertex: every corner of a face has the face's normal, so the face
// comes out in one flat shade, which is what a software rasteriser can afford
// at full screen. The first sun casts shadows, so its light is kept apart from
// the rest: the fragment takes it away where the shadow map says it is blocked.
// The shadow map's coordinates are taken a little off the surface, along its
// normal, so a face never shadows itself.
const char* const kLighting = R"(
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
const char* const kLitFragment = R"(precision mediump float;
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

const char* const kShadowsOn = "#define SHADOWS 1\n";

const char* const kStaticVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aOwner;
uniform mat4 uViewProjection;
// Owners of shapes that fade this frame (drawn with the moving ones).
uniform float uHidden[16];
uniform int uHiddenCount;
void main() {
    light(aPosition, aNormal, aColor);
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    for (int i = 0; i < 16; ++i) {
        if (i >= uHiddenCount) break;
        // Beyond the far plane, so the whole triangle is clipped away.
        if (aOwner == uHidden[i]) gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    }
}
)";

// Mirrors capsuleStretch(), capsuleNormal() and worldNormal() in shape_mesh.cpp.
const char* const kInstancePlacement = R"(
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

const char* const kInstancedVertex = R"(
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
const char* const kStaticDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() {
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kInstancedDepthVertex = R"(
uniform mat4 uViewProjection;
void main() {
    vec4 world;
    vec3 n;
    place(world, n);
    gl_Position = uViewProjection * world;
}
)";

const char* const kDepthFragment = R"(precision mediump float;
void main() {}
)";

const char* const kUiVertex = R"(layout(location = 0) in vec2 aPosition;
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
const char* const kSpriteVertex = R"(layout(location = 0) in vec3 aPosition;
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

const char* const kUiFragment = R"(precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
    // Flat shapes (kShapeUv, a negative u) are wholly covered; only letters
    // read the atlas. A triangle is one or the other, so the texture read's
    // neighbours always take the same branch.
    float coverage = vUv.x < 0.0 ? 1.0 : texture(uAtlas, vUv).r;
    outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// One triangle that covers the screen, from the vertex numbers alone.
const char* const kScreenVertex = R"(out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The security camera's look, shared by the whole picture and the highlights.
// The grain comes from an integer hash of the pixel and the frame, exact on
// every GPU (a sine-based hash falls apart at mediump and on some drivers even
// at highp). `lift` (0..1) takes that much of the look away again.
const char* const kFilterLook = R"(precision highp float;
precision highp int;
uniform sampler2D uScene;
uniform uint uFrame;
uniform float uGrain;
uniform float uScanlines;
uniform float uSpacing;
uniform float uVignette;
uniform float uDesaturate;
uniform vec3 uTint;
float noise(uvec2 p) {
    uint h = p.x * 1973u + p.y * 9277u + uFrame * 26699u;
    h ^= h >> 16; h *= 0x7feb352du; h ^= h >> 15; h *= 0x846ca68bu; h ^= h >> 16;
    return float(h & 0xffffu) / 65535.0;
}
vec3 cameraLook(vec2 uv, float lift) {
    vec3 scene = texture(uScene, uv).rgb;
    float grey = dot(scene, vec3(0.299, 0.587, 0.114));
    vec3 c = mix(scene, vec3(grey), uDesaturate) * uTint;
    c *= 1.0 - uScanlines * (0.5 + 0.5 * cos(gl_FragCoord.y * 6.2831853 / uSpacing));
    vec2 d = uv - 0.5;
    c *= 1.0 - uVignette * min(1.0, dot(d, d) * 2.0);
    c = mix(c, scene, lift);
    return c + (noise(uvec2(gl_FragCoord.xy)) - 0.5) * uGrain * (1.0 - lift);
}
)";

const char* const kFilterFragment = R"(in vec2 vUv;
out vec4 outColor;
void main() {
    outColor = vec4(cameraLook(vUv, 0.0), 1.0);
}
)";

// One highlight's square: its box (pixels) grown by two strokes, from the
// vertex numbers alone, drawn over the filtered picture.
const char* const kBoxVertex = R"(uniform vec2 uBoxLow;
uniform vec2 uBoxHigh;
uniform vec2 uScreen;
uniform float uBoxStroke;
out vec2 vUv;
void main() {
    int k = gl_VertexID % 6;
    vec2 corner = vec2((k == 1 || k == 2 || k == 4) ? 1.0 : 0.0, (k == 2 || k == 4 || k == 5) ? 1.0 : 0.0);
    vec2 grow = vec2(2.0 * uBoxStroke);
    vec2 p = mix(uBoxLow - grow, uBoxHigh + grow, corner);
    vUv = p / uScreen;
    gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Inside the box the look is mostly lifted; corner brackets frame it, a dark
// rim round them so they read on a pale floor as on a dark one. Pixels of the
// square that are neither keep the filtered picture beneath.
const char* const kBoxFragment = R"(uniform vec2 uBoxLow;
uniform vec2 uBoxHigh;
uniform float uBoxStrength;
uniform float uBoxClear;
uniform vec3 uBoxColor;
uniform float uBoxStroke;
in vec2 vUv;
out vec4 outColor;
void main() {
    float s = uBoxStroke;
    // How far inside the box on each axis, negative outside.
    vec2 e = min(gl_FragCoord.xy - uBoxLow, uBoxHigh - gl_FragCoord.xy);
    vec2 size = uBoxHigh - uBoxLow;
    float arm = max(2.0 * s, 0.3 * min(size.x, size.y));
    float outside = -min(e.x, e.y);
    bool inside = outside <= 0.0;
    bool stroke = e.x < arm && e.y < arm && outside > 0.0 && e.x > -s && e.y > -s;
    bool rim = e.x < arm + 0.5 * s && e.y < arm + 0.5 * s && outside > -0.5 * s && e.x > -1.5 * s && e.y > -1.5 * s;
    if (!inside && !rim) discard;
    vec3 c = cameraLook(vUv, inside ? uBoxClear * uBoxStrength : 0.0);
    if (rim) c = mix(c, vec3(0.08), 0.7 * uBoxStrength);
    if (stroke) c = mix(c, uBoxColor, uBoxStrength);
    outColor = vec4(c, 1.0);
}
)";

}  // namespace engine::gfx::glsl
