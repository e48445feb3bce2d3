# Sources of this module, added to the engine library.
