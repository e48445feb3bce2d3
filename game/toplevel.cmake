# Top-level units: the cinematic skip (with the level session), the climb race and the race countdown (with the races).
target_sources(game PRIVATE Tamsel_Cenimatic.cpp)
target_sources(game PRIVATE Tamsel_ClimbRaceManger.cpp Tamsel_Timer.cpp)
