# Tests of the race mini-games.
peekaboo_tests(race_tests
  ../race-input/RapidInputDemo_test.cpp
  ../race-input/RaceTapKeys_test.cpp
  Tamsel_RunnerMager_test.cpp
  Tamsel_TrackRaceManger_test.cpp
  ../Tamsel_ClimbRaceManger_test.cpp
  race_content_test.cpp
)
target_compile_definitions(race_tests PRIVATE PEEKABOO_GAME_SCENES="${PROJECT_SOURCE_DIR}/scenes")

# Each race in the real "GamePlay" scene: won by steady tapping (four taps a
# second), lost by doing nothing, then what follows on the result panel.
foreach(race runner track climb)
  game_script(race_${race}_win race_${race}_win.script race_${race}_win.expected 0)
  game_script(race_${race}_idle race_${race}_idle.script race_${race}_idle.expected 0)
endforeach()

# The runner race tapped from the keyboard (Space and Enter) instead of the button.
game_script(race_runner_keys race_runner_keys.script race_runner_keys.expected 0)
