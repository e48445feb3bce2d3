# The driver's dumps (inspect, sounds, count): the field writers under them,
# with every registered class of the engine and the game linked in, and the
# dumps on the real game. Included from tests/CMakeLists.txt, so paths are
# relative to tests/.
peekaboo_tests(dump_tests engine/core/field_print_test.cpp engine/driver/dumps_test.cpp)
target_compile_definitions(dump_tests PRIVATE PEEKABOO_GAME_SCENES="${PROJECT_SOURCE_DIR}/scenes")

game_script(dump_splash engine/driver/dumps/splash.script engine/driver/dumps/splash.expected 0)
game_script(dump_menu engine/driver/dumps/menu.script engine/driver/dumps/menu.expected 0)
game_script(dump_level engine/driver/dumps/level.script engine/driver/dumps/level.expected 0)
game_script(dump_errors engine/driver/dumps/errors.script engine/driver/dumps/errors.expected 1)
