# The walking controls under the driver, on the real scenes: the keyboard and
# the on-screen stick walk the player of level 0 to a hiding place.
game_script(input_stick_walk input_stick_walk.script input_stick_walk.expected 0)
game_script(input_stick_errors input_stick_errors.script input_stick_errors.expected 1)

# The player's walking by keys and stick.
peekaboo_tests(input_tests Tamsel_PlayerMovement_test.cpp)

# The same walk in a window the size of a phone held upright: a windowed script
# runs the fixed step frame for frame as headless does, so it prints exactly
# the headless output (game time, log and answers alike).
if(XVFB_RUN)
  set(data ${CMAKE_CURRENT_BINARY_DIR}/game-data/input_stick_walk_window)
  add_test(NAME game.input_stick_walk_window
           COMMAND ${CMAKE_COMMAND}
             "-DCOMMAND=${XVFB_RUN};-a;-s;-screen 0 390x844x24;$<TARGET_FILE:peekaboo>;--window;390x844;--script;${CMAKE_CURRENT_SOURCE_DIR}/input_stick_walk.script;--data-dir;${data};--scenes;${PROJECT_SOURCE_DIR}/scenes"
             -DDATA_DIR=${data} -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/input_stick_walk.expected -DEXIT=0
             -P ${PROJECT_SOURCE_DIR}/tests/engine/driver/run_script.cmake)
  window_test(game.input_stick_walk_window TIMEOUT 600)
endif()
