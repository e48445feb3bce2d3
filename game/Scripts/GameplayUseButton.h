// The gameplay session's use button, for behaviours that only need to hide it
// and should not depend on the whole session manager. The session manager
// installs the lookup when it is created (a lambda reading its Instance and
// the button in its Essentials).
#pragma once

#include <functional>

#include "engine/object.h"

namespace gameplay {

using UseButtonLookup = std::function<engine::Object*()>;

void SetUseButtonLookup(UseButtonLookup lookup);

// The button while it exists; nullptr without a session, or once the session
// or the button is gone (the scene is unloading).
engine::Object* UseButton();

}  // namespace gameplay
