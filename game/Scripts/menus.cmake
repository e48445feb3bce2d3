# The menus and economy: main menu, level list, shop, daily rewards, meters.
target_sources(game PRIVATE
  Tamsel_MainMenuManager.cpp
  CharacterUnlockManager.cpp
  RewardMeterPointer.cpp
)
