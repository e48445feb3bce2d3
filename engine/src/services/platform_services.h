// The service stand-ins every build of the game runs with until a platform
// adapter replaces one: the preference store, the test ad network, the
// analytics sink and the device. One place wires them into the runtime's frame,
// for the headless driver and the window alike.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/pref_store.h"
#include "engine/services/device.h"
#include "engine/services/test_ad_network.h"
#include "engine/services/test_analytics.h"

namespace engine {

class Runtime;
struct AdUnitView;

// The test network's ad units on screen now, as the layout sees them: banners
// and MRECs that are shown and filled, and the full-screen ad showing.
std::vector<AdUnitView> adUnitsOnScreen(const TestAdNetwork& ads);

struct PlatformServices {
    PlatformServices(const std::filesystem::path& dataDir, std::uint64_t seed);

    // Services reach behaviours through the runtime; their notifications come at
    // the service step, and a showing full-screen ad pauses the game.
    void attach(Runtime& runtime);

    PrefStore prefs;
    Device device;
    TestAdNetwork ads;
    TestAnalytics analytics;
};

}  // namespace engine
