// OpenAL, the sound device's library. The desktop build opens it at run time,
// when a device is first wanted, so a headless run never maps it (nor the sound
// system's libraries behind it); the browser build links emscripten's OpenAL.
//
// Code that includes this header writes OpenAL calls as usual
// (`alSourcePlay(...)`): on the desktop each name is a macro reading the loaded
// pointer.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace engine::audio::openal {

inline constexpr const char* kLibrary = "libopenal.so.1";

#ifdef __EMSCRIPTEN__
inline bool load(std::string&, const char* = kLibrary) { return true; }
#else
// Opens `library` and takes every function of the list from it. False, with
// the library and what to install in error, when it is missing or lacks one;
// the functions loaded before stay in use then.
bool load(std::string& error, const char* library = kLibrary);
#endif

}  // namespace engine::audio::openal

#ifndef __EMSCRIPTEN__

// Exactly the functions the device backend uses; a call missing from the list
// (or its macro below) fails the link, since OpenAL is not linked.
#define ENGINE_OPENAL_FUNCTIONS(X)                                                                                     \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError)                \
    X(alGetSourcei) X(alSourcePlay) X(alSourceQueueBuffers) X(alSourceStop) X(alSourceUnqueueBuffers) X(alSourcef)     \
    X(alSourcei) X(alcCloseDevice) X(alcCreateContext) X(alcDestroyContext) X(alcGetCurrentContext)                    \
    X(alcMakeContextCurrent) X(alcOpenDevice)

namespace engine::audio::openal {

struct Functions {
#define ENGINE_OPENAL_SLOT(name) decltype(&::name) name = nullptr;
    ENGINE_OPENAL_FUNCTIONS(ENGINE_OPENAL_SLOT)
#undef ENGINE_OPENAL_SLOT
};

extern Functions api;

}  // namespace engine::audio::openal

// The loader fills the table by these names, so it does without the macros.
#ifndef ENGINE_OPENAL_LOADER
#define ENGINE_OPENAL(name) (::engine::audio::openal::api.name)
#define alBufferData ENGINE_OPENAL(alBufferData)
#define alDeleteBuffers ENGINE_OPENAL(alDeleteBuffers)
#define alDeleteSources ENGINE_OPENAL(alDeleteSources)
#define alGenBuffers ENGINE_OPENAL(alGenBuffers)
#define alGenSources ENGINE_OPENAL(alGenSources)
#define alGetError ENGINE_OPENAL(alGetError)
#define alGetSourcei ENGINE_OPENAL(alGetSourcei)
#define alSourcePlay ENGINE_OPENAL(alSourcePlay)
#define alSourceQueueBuffers ENGINE_OPENAL(alSourceQueueBuffers)
#define alSourceStop ENGINE_OPENAL(alSourceStop)
#define alSourceUnqueueBuffers ENGINE_OPENAL(alSourceUnqueueBuffers)
#define alSourcef ENGINE_OPENAL(alSourcef)
#define alSourcei ENGINE_OPENAL(alSourcei)
#define alcCloseDevice ENGINE_OPENAL(alcCloseDevice)
#define alcCreateContext ENGINE_OPENAL(alcCreateContext)
#define alcDestroyContext ENGINE_OPENAL(alcDestroyContext)
#define alcGetCurrentContext ENGINE_OPENAL(alcGetCurrentContext)
#define alcMakeContextCurrent ENGINE_OPENAL(alcMakeContextCurrent)
#define alcOpenDevice ENGINE_OPENAL(alcOpenDevice)
#endif  // ENGINE_OPENAL_LOADER

#endif  // __EMSCRIPTEN__
