# Sources of this module, added to the engine library.
target_sources(engine PRIVATE
  src/ui/thumb_stick.cpp
)
