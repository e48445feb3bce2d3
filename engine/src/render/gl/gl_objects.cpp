// Vertex arrays, stream buffers and texture settings for the passes.
#include "render/gl/gl_objects.h"

#include <algorithm>

namespace engine::gfx {

void makeVertexArray(GLuint& vao, GLuint& vbo, const void* data, std::size_t bytes, GLsizei stride,
                     std::initializer_list<Attribute> attributes) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // With no bytes the buffer stays without storage; StreamBuffer::upload, starting at capacity
    // 0, allocates it on first use.
    if (bytes > 0) glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        // This call records the buffer bound to GL_ARRAY_BUFFER, so vbo must be bound before the
        // loop.
        glVertexAttribPointer(a.index, a.floats, GL_FLOAT, GL_FALSE, stride, bufferOffset(a.offset));
    }
}

void StreamBuffer::upload(const void* data, std::size_t bytes) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
        // Doubling spares slow growth a reallocation every frame: at capacity 1000, 1200 bytes get
        // 2000, while 5000 get exactly 5000.
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void StreamBuffer::release() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    // GL ignores deletes of name 0, so a second release does nothing.
    vao = vbo = 0;
    capacity = 0;
}

void textureParameters(GLint filter) {
    // GL's default minifying filter needs mipmaps, without which a one-level texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace engine::gfx
