#include "services/platform_services.h"

#include "engine/runtime.h"

namespace engine {

PlatformServices::PlatformServices(const std::filesystem::path& dataDir, std::uint64_t seed)
    : prefs(dataDir.empty() ? std::filesystem::path{} : dataDir / "prefs.json"),
      device(dataDir),
      analytics(dataDir.empty() ? std::filesystem::path{} : dataDir / "analytics.jsonl", seed) {}

void PlatformServices::attach(Runtime& rt) {
    rt.services().prefs = &prefs;
    rt.services().ads = &ads;
    rt.services().analytics = &analytics;
    rt.services().device = &device;
    rt.addDeviceTick([this](double dt) {
        ads.advance(dt);
        analytics.advance(dt);
    });
    rt.addServiceStep([this] {
        ads.deliverNotifications();
        analytics.deliverNotifications();
    });
    rt.setPauseCheck([this] { return ads.fullScreenShowing(); });
    // Saved at the end of every frame in which a value changed.
    rt.addEndOfFrameStep([this] {
        if (prefs.dirty()) prefs.save();
    });
}

}  // namespace engine
