// The ad mediation service as the game sees it: one SDK start-up, per-format
// calls by ad unit id, and one notification list per format shared by all units
// of that format. The test ad network implements it today; a platform adapter
// for a real mediation SDK implements the same interface later.
//
// Threading: every call is made, and every notification is raised, on the main
// thread. An adapter whose SDK reports on other threads queues those reports and
// raises them from deliverNotifications(), which the frame loop calls at its
// service step.
#pragma once

#include "engine/class_info.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/services/notification_list.h"

namespace engine {

enum class AdFormat { Banner, Mrec, Interstitial, Rewarded, AppOpen };

// "BANNER", "MREC", "INTER", "REWARDED", "APP_OPEN": the names carried in the ad
// info record and reported to analytics.
std::string_view adFormatName(AdFormat format);

// Where a banner or MREC sits on the screen.
enum class ScreenAnchor {
    TopLeft,
    TopCentre,
    TopRight,
    CentreLeft,
    Centred,
    CentreRight,
    BottomLeft,
    BottomCentre,
    BottomRight,
};

// What the service knows about one ad. Revenue is in US dollars; it is the value
// of the impression in a revenue-paid notification and the expected value of the
// loaded ad elsewhere.
struct AdInfo {
    std::string unitId;
    std::string formatName;
    std::string networkName;
    std::string placement;  // as handed to the show call; empty for none
    std::string creativeId;
    double revenue = 0.0;
    std::string revenuePrecision;
};

enum class AdErrorCode {
    NoFill,          // the network had no ad to offer
    NetworkError,    // the request did not reach the network
    NotInitialised,  // a request before the SDK was started
    NotReady,        // show without a loaded ad
    AlreadyShowing,  // show while another full-screen ad covers the screen
    DisplayFailed,   // the ad could not be shown
};

std::string_view adErrorCodeName(AdErrorCode code);

struct AdError {
    AdErrorCode code = AdErrorCode::NetworkError;
    std::string message;
};

// What a rewarded ad pays, as the network reports it. The game grants its own
// rewards and ignores the amount.
struct AdReward {
    std::string label;
    int amount = 0;
};

struct AdSdkConfiguration {
    bool testMode = false;
    std::string countryCode;
};

// Notifications of an interstitial or app-open ad.
struct FullScreenAdNotifications {
    explicit FullScreenAdNotifications(std::string_view format)
        : loaded(std::string(format) + " loaded"),
          loadFailed(std::string(format) + " load failed"),
          displayed(std::string(format) + " displayed"),
          displayFailed(std::string(format) + " display failed"),
          clicked(std::string(format) + " clicked"),
          hidden(std::string(format) + " hidden"),
          revenuePaid(std::string(format) + " revenue paid") {}

    NotificationList<const AdInfo&> loaded;
    NotificationList<const std::string& /*unitId*/, const AdError&> loadFailed;
    NotificationList<const AdInfo&> displayed;
    NotificationList<const AdError&, const AdInfo&> displayFailed;
    NotificationList<const AdInfo&> clicked;
    NotificationList<const AdInfo&> hidden;
    NotificationList<const AdInfo&> revenuePaid;
};

// A rewarded ad adds the reward report, which always comes before the hidden
// notification of the same ad.
struct RewardedAdNotifications : FullScreenAdNotifications {
    RewardedAdNotifications() : FullScreenAdNotifications("rewarded"), rewardReceived("rewarded reward received") {}

    NotificationList<const AdReward&, const AdInfo&> rewardReceived;
};

// Notifications of a banner or MREC.
struct AdViewNotifications {
    explicit AdViewNotifications(std::string_view format)
        : loaded(std::string(format) + " loaded"),
          loadFailed(std::string(format) + " load failed"),
          clicked(std::string(format) + " clicked"),
          revenuePaid(std::string(format) + " revenue paid"),
          expanded(std::string(format) + " expanded"),
          collapsed(std::string(format) + " collapsed") {}

    NotificationList<const AdInfo&> loaded;
    NotificationList<const std::string& /*unitId*/, const AdError&> loadFailed;
    NotificationList<const AdInfo&> clicked;
    NotificationList<const AdInfo&> revenuePaid;
    NotificationList<const AdInfo&> expanded;
    NotificationList<const AdInfo&> collapsed;
};

class AdService {
public:
    AdService() = default;
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;
    virtual ~AdService() = default;

    // --- SDK start-up: key and user id first, then initialise(), which raises
    // sdkInitialised once, later.
    virtual void setSdkKey(const std::string& key) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    virtual void initialise() = 0;
    virtual bool isInitialised() const = 0;

    // --- Banners (any number of units; the game uses two). A created banner
    // loads itself and is visible only after showBanner.
    virtual void createBanner(const std::string& unitId, ScreenAnchor anchor) = 0;
    virtual void setBannerBackground(const std::string& unitId, Color colour) = 0;
    virtual void showBanner(const std::string& unitId) = 0;
    virtual void hideBanner(const std::string& unitId) = 0;
    virtual void destroyBanner(const std::string& unitId) = 0;

    // --- MREC, like a banner.
    virtual void createMrec(const std::string& unitId, ScreenAnchor anchor) = 0;
    virtual void showMrec(const std::string& unitId) = 0;
    virtual void hideMrec(const std::string& unitId) = 0;
    virtual void destroyMrec(const std::string& unitId) = 0;

    // --- Full-screen formats. A load resolves later as loaded or load failed;
    // a show covers the screen until the hidden notification (or fails with a
    // display-failed notification).
    virtual void loadInterstitial(const std::string& unitId) = 0;
    virtual bool isInterstitialReady(const std::string& unitId) const = 0;
    virtual void showInterstitial(const std::string& unitId, const std::string& placement = {},
                                  const std::string& customData = {}) = 0;

    virtual void loadRewarded(const std::string& unitId) = 0;
    virtual bool isRewardedReady(const std::string& unitId) const = 0;
    virtual void showRewarded(const std::string& unitId, const std::string& placement = {},
                              const std::string& customData = {}) = 0;

    virtual void loadAppOpen(const std::string& unitId) = 0;
    virtual bool isAppOpenReady(const std::string& unitId) const = 0;
    virtual void showAppOpen(const std::string& unitId, const std::string& placement = {},
                             const std::string& customData = {}) = 0;

    // --- Frame loop hooks.
    // Device time (unscaled) that passed; it keeps running while the game is
    // paused behind a full-screen ad. Adapters of real SDKs have their own
    // clock and ignore it.
    virtual void advance(double deviceSeconds) { (void)deviceSeconds; }
    // Raises what was queued since the last call, in the order it happened.
    virtual void deliverNotifications() = 0;
    // True while a full-screen ad covers the screen: the game is paused then.
    virtual bool fullScreenShowing() const = 0;

    // --- Notifications, one list per format.
    NotificationList<const AdSdkConfiguration&> sdkInitialised{"ad SDK initialised"};
    AdViewNotifications banner{"banner"};
    AdViewNotifications mrec{"MREC"};
    FullScreenAdNotifications interstitial{"interstitial"};
    RewardedAdNotifications rewarded;
    FullScreenAdNotifications appOpen{"app-open"};
};

// Scene files name a banner or MREC anchor by word: "topLeft", "topCentre",
// "topRight", "centreLeft", "centred", "centreRight", "bottomLeft",
// "bottomCentre" or "bottomRight".
template <>
struct FieldCodec<ScreenAnchor> {
    static void read(const FieldSource& v, ScreenAnchor& out, LoadContext& ctx);
};

}  // namespace engine
