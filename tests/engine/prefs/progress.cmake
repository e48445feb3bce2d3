# Progress codes and the game in the background, through the driver on the
# real game. Included from tests/CMakeLists.txt, so paths are relative to tests/.
game_script(progress_code engine/prefs/progress.script engine/prefs/progress.expected 0)
add_test(NAME app.progress_options
         COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:peekaboo> -DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/progress-options
           -P ${CMAKE_CURRENT_SOURCE_DIR}/engine/prefs/progress_options.cmake)
