# Sources of this module, added to the engine library.
target_sources(engine PRIVATE
  src/gfx/shadow_frame.cpp
  src/gfx/world_sprites.cpp
  src/render/screen_filter.cpp
  src/render/blink.cpp
  src/render/clock_text.cpp
)

# The GL functions are looked up from the window's context on the desktop; the
# browser build calls WebGL directly.
if(NOT EMSCRIPTEN)
  target_sources(engine PRIVATE src/gfx/gl_api.cpp)
endif()
