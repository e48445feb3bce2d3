# Tests of the level session: peekaboo_tests(gameplay_tests ...) and game_script(...)
peekaboo_tests(gameplay_tests
  Tamsel_GameplayManager_test.cpp
  Tamsel_BabyAi_test.cpp
  Tamsel_Revive_test.cpp
  ../Tamsel_Cenimatic_test.cpp
  Tamsel_HidingPlace_test.cpp
  gameplay_bot_test.cpp
  gameplay_scene_test.cpp
  CoinFlight_test.cpp
  LevelStars_test.cpp
)
target_compile_definitions(gameplay_tests PRIVATE PEEKABOO_GAME_SCENES="${PROJECT_SOURCE_DIR}/scenes")

# The real "GamePlay" scene under the driver.
game_script(gameplay_level0 gameplay_level0.script gameplay_level0.expected 0)
game_script(gameplay_revive gameplay_revive.script gameplay_revive.expected 0)
game_script(gameplay_rotation gameplay_rotation.script gameplay_rotation.expected 0)
game_script(gameplay_multiplier gameplay_multiplier.script gameplay_multiplier.expected 0)
game_script(gameplay_feedback gameplay_feedback.script gameplay_feedback.expected 0)

# The hint: the camera's intro again for a rewarded ad, and nothing without one.
game_script(hint_replay hint_replay.script hint_replay.expected 0)

# Stars per level, and the same data folder read again by a second run.
game_script(stars_best stars_best.script stars_best.expected 0)
add_test(NAME game.stars_kept
         COMMAND ${CMAKE_COMMAND}
           "-DCOMMAND=$<TARGET_FILE:peekaboo>;--headless;--script;${CMAKE_CURRENT_SOURCE_DIR}/stars_kept.script;--data-dir;${CMAKE_CURRENT_BINARY_DIR}/game-data/stars_best;--scenes;${PROJECT_SOURCE_DIR}/scenes"
           -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/stars_kept.expected -DEXIT=0
           -P ${PROJECT_SOURCE_DIR}/tests/engine/driver/run_script.cmake)
set_tests_properties(game.stars_best PROPERTIES FIXTURES_SETUP stars_data)
set_tests_properties(game.stars_kept PROPERTIES FIXTURES_REQUIRED stars_data)
# Sound captions, on and off, on the real "GamePlay" scene.
game_script(captions_on captions_on.script captions_on.expected 0)
game_script(captions_off captions_off.script captions_off.expected 0)
# Reduced motion in a level: blinking, pop-ins and tweens.
game_script(reduced_motion reduced_motion.script reduced_motion.expected 0)
# The comfort settings set in one run are in force in the next.
add_test(NAME game.comfort_restart
         COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:peekaboo> -DSCENES=${PROJECT_SOURCE_DIR}/scenes
           -DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/game-data/comfort_restart
           -DFIRST=${CMAKE_CURRENT_SOURCE_DIR}/comfort_first_run.script
           -DFIRST_EXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/comfort_first_run.expected
           -DSECOND=${CMAKE_CURRENT_SOURCE_DIR}/comfort_second_run.script
           -DSECOND_EXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/comfort_second_run.expected
           -P ${CMAKE_CURRENT_SOURCE_DIR}/two_runs.cmake)
# The device's reduced-motion setting and the player's choice over it.
game_script(device_motion device_motion.script device_motion.expected 0)
