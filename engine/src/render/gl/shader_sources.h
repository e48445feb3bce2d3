// The GLSL ES 3.00 text of the renderer's programs. Each program is put
// together from parts, every stage starting with kVersion:
//
//   lit scene, static      kVersion [kShadowsOn] kLighting kStaticVertex
//                          kVersion [kShadowsOn] kLitFragment
//   lit scene, instanced   kVersion [kShadowsOn] kLighting kInstancePlacement kInstancedVertex
//                          kVersion [kShadowsOn] kLitFragment
//   shadow map, static     kVersion kStaticDepthVertex      / kVersion kDepthFragment
//   shadow map, instanced  kVersion kInstancePlacement kInstancedDepthVertex / kVersion kDepthFragment
//   world sprites          kVersion kSpriteVertex           / kVersion kUiFragment
//   screen filter          kVersion kScreenVertex           / kVersion kFilterLook kFilterFragment
//   filter highlights      kVersion kBoxVertex              / kVersion kFilterLook kBoxFragment
//   widgets                kVersion kUiVertex               / kVersion kUiFragment
//
// The uniforms they declare are named in gl_program.cpp's table; the vertex
// attribute locations match the vertex arrays the passes make.
#pragma once

namespace engine::gfx::glsl {

// The lit shaders' arrays of suns hold this many.
inline constexpr int kMaxSuns = 4;

extern const char* const kVersion;
// Defined in front of the lit stages to compile the shadow lookup in.
extern const char* const kShadowsOn;

// Per-vertex lighting by the ambient light and the suns, the first sun apart
// so the fragment can take it away in shadow: `light(position, normal, colour)`.
extern const char* const kLighting;
extern const char* const kLitFragment;
extern const char* const kStaticVertex;
// The instance attributes placed into the world: `place(world, normal)`.
extern const char* const kInstancePlacement;
extern const char* const kInstancedVertex;

extern const char* const kStaticDepthVertex;
extern const char* const kInstancedDepthVertex;
extern const char* const kDepthFragment;

extern const char* const kUiVertex;
extern const char* const kSpriteVertex;
// Vertex colour times the atlas's coverage: widgets and world sprites alike.
extern const char* const kUiFragment;

extern const char* const kScreenVertex;
extern const char* const kFilterLook;
extern const char* const kFilterFragment;
extern const char* const kBoxVertex;
extern const char* const kBoxFragment;

}  // namespace engine::gfx::glsl
