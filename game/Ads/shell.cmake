# Optimizer and Rotate.
target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Optimizer.cpp ${CMAKE_CURRENT_LIST_DIR}/Rotate.cpp)
