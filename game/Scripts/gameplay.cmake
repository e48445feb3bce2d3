# The level session: gameplay manager, levels, seeking, results, babies, revive.
target_sources(game PRIVATE)
