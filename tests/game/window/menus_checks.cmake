# What menus.script's screens show (run_screens.cmake's check()).
set(green 46 125 50 12)    # a claimed day's stamp
set(grey 97 97 97 12)      # the claim button once today is claimed
set(purple 142 36 170 12)  # an unlock offer of the shop
set(tab 106 27 154 12)     # the chosen tab's own look
set(white 255 255 255 6)   # the open level's tile
set(amber 255 179 0 12)    # the unlock-by-ad button, the quality in use
set(pale 241 228 247 8)    # the overlay of a quality not in use

check(390x844 daily --colour 124 326 ${green} --colour 32 548 ${grey})
check(390x844 shop --colour 30 335 ${purple})
check(390x844 characters --colour 88 135 ${tab})
check(390x844 levels --colour 24 300 ${white} --colour 152 302 ${amber})
check(390x844 settings --colour 268 242 ${amber} --colour 30 242 ${pale})

check(1280x720 daily --colour 522 214 ${green} --colour 357 595 ${grey})
check(1280x720 shop --colour 351 230 ${purple})
check(1280x720 characters --colour 450 155 ${tab})
check(1280x720 levels --colour 99 341 ${white} --colour 337 335 ${amber})
check(1280x720 settings --colour 946 328 ${amber} --colour 536 328 ${pale})
