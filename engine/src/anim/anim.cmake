# Sources of this module, added to the engine library.
target_sources(engine PRIVATE
  src/anim/pose_rig.cpp
  src/anim/pose_system.cpp
)
