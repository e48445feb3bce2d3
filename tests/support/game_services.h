// The service stand-ins a game test runs with, the same ones the game runs
// with (the store, the test ad network, the analytics sink, the device): game
// tests reach them through this header only, not through engine internals.
#pragma once

#include "services/platform_services.h"
