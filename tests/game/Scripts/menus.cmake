# Tests of the menus: the main menu on its real scene, the two meters of the
# complete panel, and driver scripts of the whole menu.
peekaboo_tests(menu_tests
  Tamsel_MainMenuManager_test.cpp
  CharacterUnlockManager_test.cpp
  RewardMeterPointer_test.cpp
)
# The fixtures copy the game's own scenes and prefabs into their scene folder.
target_compile_definitions(menu_tests PRIVATE PEEKABOO_GAME_SCENES="${PROJECT_SOURCE_DIR}/scenes")

# The whole menu under the driver, on the real scenes.
game_script(menu_first_launch menu_first_launch.script menu_first_launch.expected 0)
game_script(menu_rewards menu_rewards.script menu_rewards.expected 0)
game_script(menu_to_level menu_to_level.script menu_to_level.expected 0)

# The level list's tiles draw each level's floor plan: they must follow the
# level scenes (tools/level_tiles.py writes them again).
find_program(PYTHON3 python3)
if(PYTHON3)
  add_test(NAME menu_level_tiles_current COMMAND ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/level_tiles.py --check)
endif()
