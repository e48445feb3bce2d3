# The race mini-games: the runner race, the track race and the finish volume.
target_sources(game PRIVATE
  Tamsel_RunnerMager.cpp
  Tamsel_CharacterRuuner.cpp
  Tamsel_BabyRuuner.cpp
  Tamsel_TrackRaceManger.cpp
  Tamsel_TrackTriggerEvent.cpp
  Tamsel_TriggerEvent.cpp
)
