// The platform services behaviours reach through the runtime. Each is an
// interface or a stand-in that a platform adapter can replace; the app wires
// them up before the first frame.
#pragma once

#include <stdexcept>

namespace engine {

class PrefStore;

struct Services {
    PrefStore* prefs = nullptr;
};

}  // namespace engine
