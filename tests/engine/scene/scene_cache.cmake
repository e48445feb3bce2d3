# The game under the driver with a damaged cooked scene file (named through
# PEEKABOO_SCENE_CACHE, relative to this folder): it is said once, and the
# scenes load from their JSON as if there were none.
add_test(NAME game.scene_cache_damaged
         COMMAND ${CMAKE_COMMAND}
           "-DCOMMAND=${CMAKE_COMMAND};-E;env;PEEKABOO_SCENE_CACHE=damaged.cooked;$<TARGET_FILE:peekaboo>;--headless;--script;damaged_cache.script;--data-dir;${CMAKE_CURRENT_BINARY_DIR}/game-data/scene_cache_damaged;--scenes;${PROJECT_SOURCE_DIR}/scenes"
           -DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/game-data/scene_cache_damaged
           -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/engine/scene/damaged_cache.expected -DEXIT=0
           -P ${PROJECT_SOURCE_DIR}/tests/engine/driver/run_script.cmake
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/engine/scene)
