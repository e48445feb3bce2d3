// The OpenGL ES 3.0 functions the renderer calls. On the desktop they are looked
// up once a context is current (through the window system's lookup), so a run
// without a window never maps the GL libraries; in the browser they are
// emscripten's WebGL2 calls, linked directly.
//
// Code that includes this header writes GL calls as usual (`glDrawArrays(...)`):
// on the desktop each name is a macro reading the looked-up pointer.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace engine::gfx::gl {

// A function as the window system's lookup hands it out.
using Proc = void (*)();
using Lookup = Proc (*)(const char* name);

#ifdef __EMSCRIPTEN__
inline bool load(Lookup, std::string&) { return true; }
inline bool loaded() { return true; }
#else
// Looks up every function of the list with `lookup` (glfwGetProcAddress, with
// the context current). False when one is missing, with the function and what
// to install in error; the functions looked up before stay in use then.
bool load(Lookup lookup, std::string& error);
// Whether the functions have been looked up, so GL can be called at all.
bool loaded();
#endif

}  // namespace engine::gfx::gl

#ifndef __EMSCRIPTEN__

// Exactly the functions the renderer uses: one more call in any of its units means
// one more line here (and its macro below); the link fails until both are there.
#define ENGINE_GL_FUNCTIONS(X)                                                                                         \
    X(glActiveTexture) X(glAttachShader) X(glBindBuffer) X(glBindFramebuffer) X(glBindRenderbuffer)                    \
    X(glBindTexture) X(glBindVertexArray) X(glBlendFuncSeparate) X(glBufferData) X(glBufferSubData)                    \
    X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glCompileShader) X(glCreateProgram) X(glCreateShader)     \
    X(glCullFace) X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteRenderbuffers)               \
    X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc) X(glDepthMask) X(glDisable)           \
    X(glDrawArrays) X(glDrawArraysInstanced) X(glDrawBuffers) X(glEnable) X(glEnableVertexAttribArray)                 \
    X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) X(glGenFramebuffers)         \
    X(glGenRenderbuffers) X(glGenTextures) X(glGenVertexArrays) X(glGetError) X(glGetProgramInfoLog)                   \
    X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString) X(glGetUniformLocation)                    \
    X(glInvalidateFramebuffer) X(glLinkProgram) X(glPixelStorei) X(glPolygonOffset) X(glReadBuffer) X(glReadPixels)    \
    X(glRenderbufferStorage) X(glShaderSource) X(glTexImage2D) X(glTexParameteri) X(glUniform1f) X(glUniform1fv)       \
    X(glUniform1i)                                                                                                     \
    X(glUniform1ui) X(glUniform2f) X(glUniform3f) X(glUniform3fv) X(glUniformMatrix4fv) X(glUseProgram)                \
    X(glVertexAttribDivisor) X(glVertexAttribPointer) X(glViewport)                                                   \
    X(glBlitFramebuffer) X(glGetIntegerv) X(glRenderbufferStorageMultisample)

namespace engine::gfx::gl {

// One pointer a function, typed from the GL header's own declaration.
struct Functions {
#define ENGINE_GL_SLOT(name) decltype(&::name) name = nullptr;
    ENGINE_GL_FUNCTIONS(ENGINE_GL_SLOT)
#undef ENGINE_GL_SLOT
};

extern Functions api;

}  // namespace engine::gfx::gl

// The loader itself fills the table by these names, so it does without the macros.
#ifndef ENGINE_GL_LOADER
#define ENGINE_GL(name) (::engine::gfx::gl::api.name)
#define glActiveTexture ENGINE_GL(glActiveTexture)
#define glAttachShader ENGINE_GL(glAttachShader)
#define glBindBuffer ENGINE_GL(glBindBuffer)
#define glBindFramebuffer ENGINE_GL(glBindFramebuffer)
#define glBindRenderbuffer ENGINE_GL(glBindRenderbuffer)
#define glBindTexture ENGINE_GL(glBindTexture)
#define glBindVertexArray ENGINE_GL(glBindVertexArray)
#define glBlendFuncSeparate ENGINE_GL(glBlendFuncSeparate)
#define glBlitFramebuffer ENGINE_GL(glBlitFramebuffer)
#define glBufferData ENGINE_GL(glBufferData)
#define glBufferSubData ENGINE_GL(glBufferSubData)
#define glCheckFramebufferStatus ENGINE_GL(glCheckFramebufferStatus)
#define glClear ENGINE_GL(glClear)
#define glClearColor ENGINE_GL(glClearColor)
#define glCompileShader ENGINE_GL(glCompileShader)
#define glCreateProgram ENGINE_GL(glCreateProgram)
#define glCreateShader ENGINE_GL(glCreateShader)
#define glCullFace ENGINE_GL(glCullFace)
#define glDeleteBuffers ENGINE_GL(glDeleteBuffers)
#define glDeleteFramebuffers ENGINE_GL(glDeleteFramebuffers)
#define glDeleteProgram ENGINE_GL(glDeleteProgram)
#define glDeleteRenderbuffers ENGINE_GL(glDeleteRenderbuffers)
#define glDeleteShader ENGINE_GL(glDeleteShader)
#define glDeleteTextures ENGINE_GL(glDeleteTextures)
#define glDeleteVertexArrays ENGINE_GL(glDeleteVertexArrays)
#define glDepthFunc ENGINE_GL(glDepthFunc)
#define glDepthMask ENGINE_GL(glDepthMask)
#define glDisable ENGINE_GL(glDisable)
#define glDrawArrays ENGINE_GL(glDrawArrays)
#define glDrawArraysInstanced ENGINE_GL(glDrawArraysInstanced)
#define glDrawBuffers ENGINE_GL(glDrawBuffers)
#define glEnable ENGINE_GL(glEnable)
#define glEnableVertexAttribArray ENGINE_GL(glEnableVertexAttribArray)
#define glFramebufferRenderbuffer ENGINE_GL(glFramebufferRenderbuffer)
#define glFramebufferTexture2D ENGINE_GL(glFramebufferTexture2D)
#define glFrontFace ENGINE_GL(glFrontFace)
#define glGenBuffers ENGINE_GL(glGenBuffers)
#define glGenFramebuffers ENGINE_GL(glGenFramebuffers)
#define glGenRenderbuffers ENGINE_GL(glGenRenderbuffers)
#define glGenTextures ENGINE_GL(glGenTextures)
#define glGenVertexArrays ENGINE_GL(glGenVertexArrays)
#define glGetError ENGINE_GL(glGetError)
#define glGetProgramInfoLog ENGINE_GL(glGetProgramInfoLog)
#define glGetIntegerv ENGINE_GL(glGetIntegerv)
#define glGetProgramiv ENGINE_GL(glGetProgramiv)
#define glGetShaderInfoLog ENGINE_GL(glGetShaderInfoLog)
#define glGetShaderiv ENGINE_GL(glGetShaderiv)
#define glGetString ENGINE_GL(glGetString)
#define glGetUniformLocation ENGINE_GL(glGetUniformLocation)
#define glInvalidateFramebuffer ENGINE_GL(glInvalidateFramebuffer)
#define glLinkProgram ENGINE_GL(glLinkProgram)
#define glPixelStorei ENGINE_GL(glPixelStorei)
#define glPolygonOffset ENGINE_GL(glPolygonOffset)
#define glReadBuffer ENGINE_GL(glReadBuffer)
#define glReadPixels ENGINE_GL(glReadPixels)
#define glRenderbufferStorage ENGINE_GL(glRenderbufferStorage)
#define glRenderbufferStorageMultisample ENGINE_GL(glRenderbufferStorageMultisample)
#define glShaderSource ENGINE_GL(glShaderSource)
#define glTexImage2D ENGINE_GL(glTexImage2D)
#define glTexParameteri ENGINE_GL(glTexParameteri)
#define glUniform1f ENGINE_GL(glUniform1f)
#define glUniform1fv ENGINE_GL(glUniform1fv)
#define glUniform1i ENGINE_GL(glUniform1i)
#define glUniform1ui ENGINE_GL(glUniform1ui)
#define glUniform2f ENGINE_GL(glUniform2f)
#define glUniform3f ENGINE_GL(glUniform3f)
#define glUniform3fv ENGINE_GL(glUniform3fv)
#define glUniformMatrix4fv ENGINE_GL(glUniformMatrix4fv)
#define glUseProgram ENGINE_GL(glUseProgram)
#define glVertexAttribDivisor ENGINE_GL(glVertexAttribDivisor)
#define glVertexAttribPointer ENGINE_GL(glVertexAttribPointer)
#define glViewport ENGINE_GL(glViewport)
#endif  // ENGINE_GL_LOADER

#endif  // __EMSCRIPTEN__
