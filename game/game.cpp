// The game's behaviour classes live beside this unit, one class a unit.
