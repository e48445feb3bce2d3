// The GL objects the passes share the making of: vertex arrays over one buffer
// of interleaved float vertices, vertex buffers refilled every frame, and the
// sampling settings of a texture.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "render/gl/gl_api.h"

namespace engine::gfx {

// A byte offset into the bound buffer, as the attribute calls take it.
inline const void* bufferOffset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

struct Attribute {
    GLuint index;
    GLint floats;
    std::size_t offset;
};

// A vertex array over one buffer of interleaved float vertices, left bound.
void makeVertexArray(GLuint& vao, GLuint& vbo, const void* data, std::size_t bytes, GLsizei stride,
                     std::initializer_list<Attribute> attributes);

// A vertex buffer refilled every frame, grown when a frame needs more.
struct StreamBuffer {
    GLuint vao = 0, vbo = 0;
    std::size_t capacity = 0;
    void upload(const void* data, std::size_t bytes);
    void release();
};

// Filtering for the bound 2D texture, clamped at its edges.
void textureParameters(GLint filter);

}  // namespace engine::gfx
