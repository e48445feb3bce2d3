# Tests of Optimizer and Rotate: peekaboo_tests(ads_shell_tests ...)
