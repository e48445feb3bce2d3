# Optimizer and Rotate.
target_sources(game PRIVATE)
