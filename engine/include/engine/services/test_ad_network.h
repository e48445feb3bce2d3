// The test ad network: the ad service the game runs against on our machines.
// It fills or fails loads by a per-format policy, shows full-screen ads that
// wait for the script (or close themselves), and pays a small fixed revenue per
// impression. It owns no clock: the frame loop hands it device time through
// advance() and collects what happened through deliverNotifications().
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/services/ad_service.h"

namespace engine {

// How the network answers the loads and shows of one format. Read when the
// event it governs happens: a load's outcome when the load resolves, a show's
// outcome when the show starts.
struct AdPolicy {
    enum class Kind {
        Fill,         // every load fills
        NoFill,       // every load fails
        FailNext,     // the next `count` loads fail, then the policy is Fill
        FailDisplay,  // loads fill, every show fails
    };
    Kind kind = Kind::Fill;
    int count = 0;

    static AdPolicy fill() { return {}; }
    static AdPolicy noFill() { return {Kind::NoFill, 0}; }
    static AdPolicy failNext(int n) { return {Kind::FailNext, n}; }
    static AdPolicy failDisplay() { return {Kind::FailDisplay, 0}; }

    friend bool operator==(const AdPolicy&, const AdPolicy&) = default;
};

// How a shown full-screen ad ends by itself, one second after it shows.
enum class AutoClose { Off, Reward, Skip };

// Script words: "interstitial", "rewarded", "appopen", "banner", "mrec".
std::optional<AdFormat> adFormatFromScriptName(std::string_view name);
// "fill", "nofill", "fail N" (N >= 0), "fail-display".
std::optional<AdPolicy> adPolicyFromScript(std::string_view text);
// "reward", "skip", "off".
std::optional<AutoClose> autoCloseFromScriptName(std::string_view name);

// A banner or MREC as a renderer would draw it.
struct AdViewState {
    std::string unitId;
    AdFormat format = AdFormat::Banner;
    ScreenAnchor anchor = ScreenAnchor::BottomCentre;
    Color background{0, 0, 0, 0};
    int widthDp = 0;
    int heightDp = 0;
};

// The full-screen ad covering the screen.
struct ShowingAdState {
    std::string unitId;
    AdFormat format = AdFormat::Interstitial;
    double elapsedSeconds = 0.0;  // device time since it showed
    // Length of the test creative: a window counts down from it and offers the
    // reward (rewarded) once it has run out. Headless runs ignore it.
    double watchSeconds = 0.0;
};

class TestAdNetwork final : public AdService {
public:
    static constexpr std::string_view kNetworkName = "TestNetwork";
    static constexpr double kDefaultLoadLatency = 0.5;
    static constexpr double kRefreshSeconds = 30.0;
    static constexpr double kAutoCloseSeconds = 1.0;
    static constexpr double kWatchSeconds = 5.0;

    // US dollars per impression.
    static double revenueFor(AdFormat format);

    TestAdNetwork();

    // AdService
    void setSdkKey(const std::string& key) override;
    void setUserId(const std::string& userId) override;
    void initialise() override;
    bool isInitialised() const override { return initialised_; }

    void createBanner(const std::string& unitId, ScreenAnchor anchor) override;
    void setBannerBackground(const std::string& unitId, Color colour) override;
    void showBanner(const std::string& unitId) override;
    void hideBanner(const std::string& unitId) override;
    void destroyBanner(const std::string& unitId) override;

    void createMrec(const std::string& unitId, ScreenAnchor anchor) override;
    void showMrec(const std::string& unitId) override;
    void hideMrec(const std::string& unitId) override;
    void destroyMrec(const std::string& unitId) override;

    void loadInterstitial(const std::string& unitId) override;
    bool isInterstitialReady(const std::string& unitId) const override;
    void showInterstitial(const std::string& unitId, const std::string& placement = {},
                          const std::string& customData = {}) override;

    void loadRewarded(const std::string& unitId) override;
    bool isRewardedReady(const std::string& unitId) const override;
    void showRewarded(const std::string& unitId, const std::string& placement = {},
                      const std::string& customData = {}) override;

    void loadAppOpen(const std::string& unitId) override;
    bool isAppOpenReady(const std::string& unitId) const override;
    void showAppOpen(const std::string& unitId, const std::string& placement = {},
                     const std::string& customData = {}) override;

    void advance(double deviceSeconds) override;
    void deliverNotifications() override;
    bool fullScreenShowing() const override { return showing_.has_value(); }

    // --- Script controls.
    // Throws std::invalid_argument for a negative fail count.
    void setPolicy(AdFormat format, AdPolicy policy);
    AdPolicy policy(AdFormat format) const;
    void setAutoClose(AutoClose mode) { autoClose_ = mode; }
    AutoClose autoClose() const { return autoClose_; }
    // Throws std::invalid_argument for a negative or non-finite latency.
    void setLoadLatency(double seconds);
    double loadLatency() const { return latency_; }

    // The showing full-screen ad: watched to the end (reward report, then
    // hidden), closed early (hidden, no reward), or failed to display. Each
    // returns false, changing nothing, when no full-screen ad is showing.
    bool finishShowingAd();
    bool closeShowingAd();
    bool failShowingAd();

    // --- For a renderer.
    std::vector<AdViewState> visibleAdViews() const;
    std::optional<ShowingAdState> showingAd() const;

    // Device time since the network was made.
    double deviceTime() const { return now_; }
    // Notifications waiting for the next delivery.
    std::size_t pendingNotifications() const { return queue_.size(); }

private:
    struct FullScreenUnit {
        bool loading = false;
        bool ready = false;
    };

    struct AdViewUnit {
        AdFormat format = AdFormat::Banner;
        ScreenAnchor anchor = ScreenAnchor::BottomCentre;
        Color background{0, 0, 0, 0};
        bool loading = false;
        bool loaded = false;
        bool shown = false;
        double visibleFor = 0.0;  // uncovered visible time since the last impression
        std::uint64_t generation = 0;
    };

    struct Showing {
        AdFormat format;
        std::string unitId;
        std::string placement;
        double startedAt;
    };

    using UnitKey = std::pair<AdFormat, std::string>;

    AdInfo infoFor(AdFormat format, const std::string& unitId, const std::string& placement = {}) const;
    bool decideLoad(AdFormat format, AdError& error);
    void schedule(double delay, std::function<void()> fire);
    void queue(std::function<void()> notify);

    void load(AdFormat format, const std::string& unitId);
    void resolveLoad(AdFormat format, const std::string& unitId);
    bool isReady(AdFormat format, const std::string& unitId) const;
    void show(AdFormat format, const std::string& unitId, const std::string& placement);
    void endShowing(bool rewarded);

    void createAdView(AdFormat format, const std::string& unitId, ScreenAnchor anchor);
    AdViewUnit* findAdView(AdFormat format, const std::string& unitId, std::string_view action);
    void loadAdView(const UnitKey& key, std::uint64_t generation);
    void resolveAdViewLoad(const UnitKey& key, std::uint64_t generation);
    void setAdViewShown(AdFormat format, const std::string& unitId, bool shown);
    void destroyAdView(AdFormat format, const std::string& unitId);
    void payAdView(const UnitKey& key);
    void elapseTo(double time);

    FullScreenAdNotifications& fullScreenList(AdFormat format);
    AdViewNotifications& adViewList(AdFormat format);

    bool initialised_ = false;
    bool initialiseCalled_ = false;
    std::map<AdFormat, AdPolicy> policies_;
    AutoClose autoClose_ = AutoClose::Off;
    double latency_ = kDefaultLoadLatency;

    double now_ = 0.0;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t nextGeneration_ = 1;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> timers_;
    std::deque<std::function<void()>> queue_;

    std::map<UnitKey, FullScreenUnit> fullScreenUnits_;
    std::map<UnitKey, AdViewUnit> adViews_;
    std::optional<Showing> showing_;
};

}  // namespace engine
