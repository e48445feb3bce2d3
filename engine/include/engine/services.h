// The platform services behaviours reach through the runtime. Each is an
// interface or a stand-in that a platform adapter can replace; the app wires
// them up before the first frame (see PlatformServices).
#pragma once

namespace engine {

class PrefStore;
class AdService;
class AnalyticsService;
class Device;

struct Services {
    PrefStore* prefs = nullptr;
    AdService* ads = nullptr;
    AnalyticsService* analytics = nullptr;
    Device* device = nullptr;
};

}  // namespace engine
