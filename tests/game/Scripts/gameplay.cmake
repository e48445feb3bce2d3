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
)
target_compile_definitions(gameplay_tests PRIVATE PEEKABOO_GAME_SCENES="${PROJECT_SOURCE_DIR}/scenes")

# The real "GamePlay" scene under the driver.
game_script(gameplay_level0 gameplay_level0.script gameplay_level0.expected 0)
game_script(gameplay_revive gameplay_revive.script gameplay_revive.expected 0)
game_script(gameplay_rotation gameplay_rotation.script gameplay_rotation.expected 0)
game_script(gameplay_multiplier gameplay_multiplier.script gameplay_multiplier.expected 0)
game_script(gameplay_feedback gameplay_feedback.script gameplay_feedback.expected 0)
