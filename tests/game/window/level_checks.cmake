# What level.script's screens show (run_screens.cmake's check()): each panel's
# purple header and its main button where the widgets dump puts them, the test
# ads' grey inside the MREC and the banner (which sit beside the buttons, not
# over them), and the security camera's grain over the intro.
set(header 79 37 114 10)    # a panel's header
set(pink 173 21 81 12)      # the panels' main button
set(green 41 111 45 12)     # the revive offer's watch button
set(purple 87 41 126 12)    # the skip and pause buttons
set(ad 217 217 217 4)       # a test ad

# Phone: the banner at 35,794 320x50, the MREC above it at 90,544 300x250.
set(banner --colour 50 830 ${ad})
set(mrec --colour 240 600 ${ad})
check(390x844 intro --noisy 100 400 24 --colour 230 70 ${purple} ${banner})
check(390x844 objective --colour 45 87 ${header} --colour 126 298 ${pink} ${mrec} ${banner})
check(390x844 seeking --colour 18 36 ${purple} ${banner})
check(390x844 pause --colour 45 87 ${header} --colour 115 150 ${pink} ${mrec} ${banner})
check(390x844 complete --colour 20 87 ${header} --colour 212 298 ${pink} ${mrec} ${banner})
check(390x844 revive --colour 45 87 ${header} --colour 204 225 ${green} ${mrec} ${banner})
check(390x844 failed --colour 45 87 ${header} --colour 115 186 ${pink} ${mrec} ${banner})

# Desktop: the banner at 480,670 320x50, the MREC at the left at 0,235 300x250.
set(banner --colour 500 700 ${ad})
set(mrec --colour 150 300 ${ad})
check(1280x720 intro --noisy 600 300 24 --colour 990 150 ${purple} ${banner})
check(1280x720 objective --colour 580 150 ${header} --colour 722 511 ${pink} ${mrec} ${banner})
check(1280x720 seeking --colour 30 30 ${purple} ${banner})
check(1280x720 pause --colour 580 150 ${header} --colour 704 257 ${pink} ${mrec} ${banner})
check(1280x720 complete --colour 585 150 ${header} --colour 924 530 ${pink} ${mrec} ${banner})
check(1280x720 revive --colour 580 150 ${header} --colour 868 412 ${green} ${mrec} ${banner})
check(1280x720 failed --colour 580 150 ${header} --colour 704 319 ${pink} ${mrec} ${banner})
