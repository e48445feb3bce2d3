# Sources of this module, added to the engine library.
target_sources(engine PRIVATE
  src/audio/clip_synth.cpp
  src/audio/openal_backend.cpp
)

# The device output. Emscripten brings its own OpenAL (the browser's audio)
# with its headers, and only needs to be told to link it. The desktop opens
# libopenal.so.1 when a device is first wanted (audio/openal_api.cpp), so only
# its headers are needed here.
if(EMSCRIPTEN)
  target_link_options(engine PUBLIC -lopenal)
else()
  find_path(PEEKABOO_OPENAL_INCLUDE AL/al.h REQUIRED)
  target_sources(engine PRIVATE src/audio/openal_api.cpp)
  target_include_directories(engine PRIVATE ${PEEKABOO_OPENAL_INCLUDE})
endif()
