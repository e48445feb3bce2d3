# Tests of the level session: peekaboo_tests(gameplay_tests ...) and game_script(...)
