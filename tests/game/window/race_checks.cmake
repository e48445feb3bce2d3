# What race.script's screens show (run_screens.cmake's check()): the race's lit
# sky and its RUN button under way, the complete panel's header and main
# button after the win, and the test ads' grey beside them.
set(run 189 23 89 14)       # the RUN button
set(header 79 37 114 10)    # a panel's header
set(pink 173 21 81 12)      # the panel's main button
set(ad 217 217 217 4)       # a test ad

check(390x844 race 195 20 450 --colour 243 705 ${run} --colour 50 830 ${ad})
check(390x844 race-complete --colour 20 87 ${header} --colour 212 298 ${pink} --colour 240 600 ${ad} --colour 50 830 ${ad})
check(1280x720 race 640 20 450 --colour 1025 520 ${run} --colour 500 700 ${ad})
check(1280x720 race-complete --colour 585 150 ${header} --colour 924 530 ${pink} --colour 150 300 ${ad} --colour 500 700 ${ad})
