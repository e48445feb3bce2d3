# Tests of this module.
target_sources(engine_tests PRIVATE
  engine/ui/thumb_stick_test.cpp
  engine/ui/input_commands_test.cpp
  engine/ui/contrast_test.cpp
  engine/ui/safe_area_test.cpp
)
