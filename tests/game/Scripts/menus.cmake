# Tests of the menus: peekaboo_tests(menu_tests ...) and game_script(...)
