# The level session: gameplay manager, levels, seeking, results, babies, revive.
target_sources(game PRIVATE
  Tamsel_GameplayManager.cpp
  Tamsel_LevelConfig.cpp
  Tamsel_HidePlaceID.cpp
  Tamsel_BabyAi.cpp
  Tamsel_Revive.cpp
  Tamsel_CharacterEnabler.cpp
  Tamsel_ParticleEnabler.cpp
  Tamsel_Picture.cpp
  Tamsel_PlayerMovement.cpp
  Tamsel_HidingPlace.cpp
)
