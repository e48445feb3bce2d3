# Tests of Optimizer and Rotate (the optimizer cases run on both optimizers).
peekaboo_tests(ads_shell_tests Optimizer_test.cpp Rotate_test.cpp)
