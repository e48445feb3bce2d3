// Shortcuts to the running runtime's clock, for behaviour code.
#pragma once

#include "engine/runtime.h"

namespace engine::time {

inline float delta() { return Runtime::current().deltaTime(); }
inline double now() { return Runtime::current().time(); }
inline double sinceBoot() { return Runtime::current().realTime(); }
inline float scale() { return Runtime::current().timeScale(); }
inline void setScale(float s) { Runtime::current().setTimeScale(s); }

}  // namespace engine::time
