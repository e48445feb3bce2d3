#include "services/platform_services.h"

#include "engine/runtime.h"
#include "engine/ui/safe_area.h"

namespace engine {

namespace {

// The app-open word here has no underscore, unlike the one from adFormatName, so the two sets are
// not interchangeable.
const char* formatWord(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::Mrec: return "MREC";
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::AppOpen: return "APPOPEN";
    }
    return "";
}

}  // namespace

std::vector<AdUnitView> adUnitsOnScreen(const TestAdNetwork& ads) {
    std::vector<AdUnitView> out;
    for (const AdViewState& view : ads.visibleAdViews()) {
        // The nine anchors run row by row, three to a row. Anchor 7 gives column 7 % 3 = 1 and row
        // 7 / 3 = 2, so align is {0.5, 1}: bottom centre.
        int a = static_cast<int>(view.anchor);
        Vec2 align{static_cast<float>(a % 3) * 0.5f, static_cast<float>(a / 3) * 0.5f};
        out.push_back({formatWord(view.format), align,
                       {static_cast<float>(view.widthDp), static_cast<float>(view.heightDp)}, false, view.background});
    }
    // A full-screen ad has no anchor or size to report; the true flag marks it instead.
    if (auto showing = ads.showingAd()) out.push_back({formatWord(showing->format), {0, 0}, {}, true, {}});
    return out;
}

// An empty dataDir is passed on as empty paths. Joining it with a file name would give a relative
// path, and the files would land in the working directory.
PlatformServices::PlatformServices(const std::filesystem::path& dataDir, std::uint64_t seed)
    : prefs(dataDir.empty() ? std::filesystem::path{} : dataDir / "prefs.json"),
      device(dataDir),
      analytics(dataDir.empty() ? std::filesystem::path{} : dataDir / "analytics.jsonl", seed) {}

// The runtime receives plain pointers to the members and callbacks that capture this, so the
// object must stay in place for as long as the runtime uses them.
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
    // Layouts keep clear of the ad units, and the pointer does not reach under them.
    rt.system<SafeArea>().setSource([this] { return adUnitsOnScreen(ads); });
    // Saved at the end of every frame in which a value changed.
    rt.addEndOfFrameStep([this] {
        if (prefs.dirty()) prefs.save();
    });
}

}  // namespace engine
