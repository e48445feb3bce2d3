# Sources of this module, added to the engine library.
target_sources(engine PRIVATE
  src/audio/clip_synth.cpp
  src/audio/openal_backend.cpp
)

# The device output. Emscripten brings its own OpenAL (the browser's audio)
# with its headers, and only needs to be told to link it.
if(EMSCRIPTEN)
  target_link_options(engine PUBLIC -lopenal)
else()
  find_path(PEEKABOO_OPENAL_INCLUDE AL/al.h REQUIRED)
  find_library(PEEKABOO_OPENAL openal REQUIRED)
  target_include_directories(engine PRIVATE ${PEEKABOO_OPENAL_INCLUDE})
  target_link_libraries(engine PUBLIC ${PEEKABOO_OPENAL})
endif()
