# Tests of this module.
target_sources(engine_tests PRIVATE
  engine/anim/pose_rig_test.cpp
)
