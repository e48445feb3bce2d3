# Sources of this module, added to the engine library.
target_sources(engine PRIVATE
  src/gfx/shadow_frame.cpp
  src/gfx/world_sprites.cpp
  src/render/screen_filter.cpp
  src/render/blink.cpp
  src/render/clock_text.cpp
)
