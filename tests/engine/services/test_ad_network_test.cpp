/*
 * Drives the simulated ad network through loads, shows, closes and banner refreshes, and compares
 * the exact order of the notifications it raises. State such as readiness or the showing ad
 * changes at once or as advance moves device time, while notifications queue up until
 * deliverNotifications hands them out. The fixture turns each one into a short string, and also
 * keeps error codes and revenue records. The last tests leave the fixture aside to cover start-up,
 * script parsing and the notification list itself.
 */
#include "engine/services/test_ad_network.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Records every notification of every format as "<format>.<what> <unit>", in
// the order the handlers saw them.
class AdNetworkTest : public ::testing::Test {
protected:
    // Handlers are attached before initialise, and the start-up notification is delivered and then
    // dropped, so each test begins with an initialised network and an empty seen.
    void SetUp() override {
        attachFullScreen("inter", ads.interstitial);
        attachFullScreen("rewarded", ads.rewarded);
        attachFullScreen("appopen", ads.appOpen);
        attachView("banner", ads.banner);
        attachView("mrec", ads.mrec);
        // Rewards exist for the rewarded format alone, so this handler is attached here and not in
        // attachFullScreen.
        ads.rewarded.rewardReceived.add([this](const AdReward&, const AdInfo& i) { seen.push_back("rewarded.reward " + i.unitId); });
        ads.sdkInitialised.add([this](const AdSdkConfiguration&) { seen.push_back("sdk.initialised"); });
        ads.initialise();
        deliver();
        seen.clear();
    }

    // The handlers capture name by value because they run long after this call has returned. Both
    // failure handlers also store the error code, so errors mixes load and display failures in
    // delivery order.
    void attachFullScreen(std::string name, FullScreenAdNotifications& n) {
        n.loaded.add([this, name](const AdInfo& i) { seen.push_back(name + ".loaded " + i.unitId); });
        n.loadFailed.add([this, name](const std::string& u, const AdError& e) {
            seen.push_back(name + ".loadFailed " + u);
            errors.push_back(e.code);
        });
        n.displayed.add([this, name](const AdInfo& i) { seen.push_back(name + ".displayed " + i.unitId); });
        n.displayFailed.add([this, name](const AdError& e, const AdInfo& i) {
            seen.push_back(name + ".displayFailed " + i.unitId);
            errors.push_back(e.code);
        });
        n.hidden.add([this, name](const AdInfo& i) { seen.push_back(name + ".hidden " + i.unitId); });
        n.revenuePaid.add([this, name](const AdInfo& i) {
            seen.push_back(name + ".revenue " + i.unitId);
            revenue.push_back(i);
        });
    }

    void attachView(std::string name, AdViewNotifications& n) {
        n.loaded.add([this, name](const AdInfo& i) { seen.push_back(name + ".loaded " + i.unitId); });
        n.loadFailed.add([this, name](const std::string& u, const AdError& e) {
            seen.push_back(name + ".loadFailed " + u);
            errors.push_back(e.code);
        });
        n.revenuePaid.add([this, name](const AdInfo& i) {
            seen.push_back(name + ".revenue " + i.unitId);
            revenue.push_back(i);
        });
    }

    void deliver() { ads.deliverNotifications(); }
    // Device time in frame-sized steps, delivering at each, as the frame loop does.
    void run(double seconds) {
        // Rounding matters because seconds / kFrame may fall just under a whole number, and
        // truncating it would lose a frame. A run of 0.5 s is 30 steps and one of 29.9 s is 1794.
        for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) {
            ads.advance(kFrame);
            deliver();
        }
    }
    // Returns what was recorded since the last call and leaves seen empty. errors and revenue are
    // not touched, so they keep growing through a test unless it clears them.
    std::vector<std::string> take() { return std::exchange(seen, {}); }

    // The 0.5 s matches the load latency, so the load has resolved and been delivered on return,
    // whether it filled or failed. The entry stays in seen until take is called. A banner or MREC
    // format would only let time pass here.
    void loadAndWait(AdFormat format, const std::string& unit) {
        if (format == AdFormat::Rewarded) ads.loadRewarded(unit);
        if (format == AdFormat::Interstitial) ads.loadInterstitial(unit);
        if (format == AdFormat::AppOpen) ads.loadAppOpen(unit);
        run(0.5);
    }

    TestAdNetwork ads;
    std::vector<std::string> seen;
    std::vector<AdErrorCode> errors;
    std::vector<AdInfo> revenue;
};

using Strings = std::vector<std::string>;

TEST_F(AdNetworkTest, LoadResolvesAfterLatencyAndIsHeldUntilDelivery) {
    ads.loadRewarded("R");
    // This stops 0.01 s short of the latency, so the later advance of 0.01 s is what resolves the
    // load.
    ads.advance(0.49);
    deliver();
    EXPECT_FALSE(ads.isRewardedReady("R"));
    EXPECT_TRUE(take().empty());

    ads.advance(0.01);
    EXPECT_TRUE(ads.isRewardedReady("R"));
    EXPECT_TRUE(seen.empty()) << "nothing reaches a handler before the service step";
    EXPECT_EQ(ads.pendingNotifications(), 1u);
    deliver();
    EXPECT_EQ(take(), Strings{"rewarded.loaded R"});
}

TEST_F(AdNetworkTest, LoadPoliciesDecideEachLoadAsItResolves) {
    struct Case {
        const char* script;
        std::vector<bool> outcomes;  // per consecutive load: filled?
    };
    const Case cases[] = {
        {"fill", {true, true}},
        {"nofill", {false, false, false}},
        {"fail 2", {false, false, true, true}},
        {"fail 0", {true}},
        {"fail-display", {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TestAdNetwork net;
        net.initialise();
        auto policy = adPolicyFromScript(c.script);
        ASSERT_TRUE(policy);
        net.setPolicy(AdFormat::Interstitial, *policy);
        std::vector<bool> got;
        net.interstitial.loaded.add([&](const AdInfo&) { got.push_back(true); });
        net.interstitial.loadFailed.add([&](const std::string&, const AdError&) { got.push_back(false); });
        for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
            net.loadInterstitial("I");
            net.advance(0.5);
            net.deliverNotifications();
            // A filled ad is used up before the next round, so each load starts with none held.
            // Under "fail-display" the show itself fails and uses the ad up, leaving
            // closeShowingAd nothing to close. With "fail 2", rounds one and two skip this block
            // and rounds three and four enter it.
            if (net.isInterstitialReady("I")) {
                net.showInterstitial("I");
                net.closeShowingAd();
                net.deliverNotifications();
            }
        }
        EXPECT_EQ(got, c.outcomes);
    }
}

TEST_F(AdNetworkTest, LoadFailuresCarryTheirCause) {
    ads.setPolicy(AdFormat::Rewarded, AdPolicy::noFill());
    loadAndWait(AdFormat::Rewarded, "R");
    ads.setPolicy(AdFormat::Rewarded, AdPolicy::failNext(1));
    loadAndWait(AdFormat::Rewarded, "R");
    // The two policies are told apart by code: a standing no-fill gives NoFill, while a counted
    // failure gives NetworkError.
    EXPECT_EQ(errors, (std::vector<AdErrorCode>{AdErrorCode::NoFill, AdErrorCode::NetworkError}));
}

TEST_F(AdNetworkTest, ChangedPolicyAppliesFromTheNextEvent) {
    // A load's outcome is read when it resolves, not when it was asked for.
    ads.setPolicy(AdFormat::Rewarded, AdPolicy::noFill());
    ads.loadRewarded("R");
    run(0.25);
    ads.setPolicy(AdFormat::Rewarded, AdPolicy::fill());
    run(0.25);
    EXPECT_EQ(take(), Strings{"rewarded.loaded R"});

    // A show's outcome is read when it starts: a display failure set while an
    // ad shows leaves that ad alone and fails the next show.
    ads.showRewarded("R");
    ads.setPolicy(AdFormat::Rewarded, AdPolicy::failDisplay());
    EXPECT_TRUE(ads.fullScreenShowing());
    ads.finishShowingAd();
    // The display-failure policy still lets loads fill, so this one succeeds and the failure
    // appears only at the show that follows.
    loadAndWait(AdFormat::Rewarded, "R");
    ads.showRewarded("R");
    deliver();
    EXPECT_EQ(take(), (Strings{"rewarded.displayed R", "rewarded.revenue R", "rewarded.reward R", "rewarded.hidden R",
                               "rewarded.loaded R", "rewarded.displayFailed R"}));
}

TEST_F(AdNetworkTest, FailDisplayFillsLoadsButFailsEveryShow) {
    ads.setPolicy(AdFormat::Interstitial, AdPolicy::failDisplay());
    loadAndWait(AdFormat::Interstitial, "I");
    ASSERT_TRUE(ads.isInterstitialReady("I"));
    take();
    ads.showInterstitial("I");
    // The failure takes effect inside showInterstitial itself, before anything is delivered; only
    // the news of it waits for deliver.
    EXPECT_FALSE(ads.fullScreenShowing());
    EXPECT_FALSE(ads.isInterstitialReady("I")) << "the failed ad is used up; the game loads a new one";
    deliver();
    EXPECT_EQ(take(), Strings{"inter.displayFailed I"});
    EXPECT_EQ(errors.back(), AdErrorCode::DisplayFailed);
    EXPECT_TRUE(revenue.empty()) << "no impression, no revenue";
}

TEST_F(AdNetworkTest, RewardWatchedToTheEndIsReportedBeforeHidden) {
    loadAndWait(AdFormat::Rewarded, "R");
    take();
    ads.showRewarded("R", "revive");
    EXPECT_TRUE(ads.fullScreenShowing());
    run(3.0);  // headless, the ad waits for the script
    EXPECT_TRUE(ads.fullScreenShowing());
    ASSERT_TRUE(ads.showingAd());
    EXPECT_EQ(ads.showingAd()->format, AdFormat::Rewarded);
    // The elapsed time is the sum of 180 frame steps, so it is compared with a tolerance and not
    // for exact equality.
    EXPECT_NEAR(ads.showingAd()->elapsedSeconds, 3.0, 1e-6);

    // Finishing counts as watching to the end: it queues the reward and then the hidden
    // notification. The revenue was already recorded when the ad was displayed, so it does not
    // depend on how the ad ends.
    EXPECT_TRUE(ads.finishShowingAd());
    EXPECT_FALSE(ads.fullScreenShowing());
    deliver();
    EXPECT_EQ(take(), (Strings{"rewarded.displayed R", "rewarded.revenue R", "rewarded.reward R", "rewarded.hidden R"}));
    EXPECT_FALSE(ads.isRewardedReady("R"));
    EXPECT_FALSE(ads.finishShowingAd()) << "nothing is showing any more";
}

TEST_F(AdNetworkTest, ClosedEarlyOrFailedWhileShowingGivesNoReward) {
    loadAndWait(AdFormat::Rewarded, "R");
    take();
    ads.showRewarded("R");
    run(2.0);
    // Closing differs from finishing only in the missing reward; the impression has been paid for
    // either way.
    EXPECT_TRUE(ads.closeShowingAd());
    deliver();
    EXPECT_EQ(take(), (Strings{"rewarded.displayed R", "rewarded.revenue R", "rewarded.hidden R"}));

    loadAndWait(AdFormat::Rewarded, "R");
    take();
    ads.showRewarded("R");
    // A failure in mid-show ends the ad with displayFailed in place of hidden, so code that
    // resumes the game on hidden has to handle this ending as well.
    EXPECT_TRUE(ads.failShowingAd());
    EXPECT_FALSE(ads.fullScreenShowing());
    deliver();
    EXPECT_EQ(take(), (Strings{"rewarded.displayed R", "rewarded.revenue R", "rewarded.displayFailed R"}));
}

TEST_F(AdNetworkTest, AutoCloseEndsTheAdOneSecondAfterItShows) {
    struct Case {
        AutoClose mode;
        Strings ending;
    };
    const Case cases[] = {
        {AutoClose::Reward, {"rewarded.reward R", "rewarded.hidden R"}},
        {AutoClose::Skip, {"rewarded.hidden R"}},
    };
    for (const Case& c : cases) {
        ads.setAutoClose(c.mode);
        loadAndWait(AdFormat::Rewarded, "R");
        ads.showRewarded("R");
        deliver();
        take();
        // 59 frames are about 0.98 s, just short of the one-second limit, and the single frame
        // after them reaches it.
        run(59 * kFrame);
        EXPECT_TRUE(ads.fullScreenShowing());
        run(kFrame);
        EXPECT_FALSE(ads.fullScreenShowing());
        EXPECT_EQ(take(), c.ending);
    }
}

TEST_F(AdNetworkTest, AutoCloseTurnedOnLateClosesAWaitingAd) {
    loadAndWait(AdFormat::Interstitial, "I");
    ads.showInterstitial("I");
    run(5.0);
    EXPECT_TRUE(ads.fullScreenShowing()) << "off: the ad waits for the script";
    deliver();
    take();
    ads.setAutoClose(AutoClose::Reward);
    // The ad has already been up for 5 s, and that time counts although auto-close was off, so one
    // frame is enough to end it.
    run(kFrame);
    EXPECT_FALSE(ads.fullScreenShowing());
    EXPECT_EQ(take(), Strings{"inter.hidden I"}) << "only a rewarded ad reports a reward";
}

TEST_F(AdNetworkTest, FullScreenRevenueRecordPerImpression) {
    struct Case {
        AdFormat format;
        const char* name;
        double usd;
    };
    const Case cases[] = {{AdFormat::Interstitial, "INTER", 0.01},
                          {AdFormat::Rewarded, "REWARDED", 0.02},
                          {AdFormat::AppOpen, "APP_OPEN", 0.005}};
    for (const Case& c : cases) {
        // Records pile up across cases, so without this the size check below would fail from the
        // second format on.
        revenue.clear();
        loadAndWait(c.format, "U");
        if (c.format == AdFormat::Interstitial) ads.showInterstitial("U", "level_end");
        if (c.format == AdFormat::Rewarded) ads.showRewarded("U", "level_end");
        if (c.format == AdFormat::AppOpen) ads.showAppOpen("U", "level_end");
        // Two more seconds on screen must not add a second record, since a full-screen ad pays
        // once per showing.
        run(2.0);
        ads.closeShowingAd();
        deliver();
        ASSERT_EQ(revenue.size(), 1u) << c.name;
        EXPECT_EQ(revenue[0].unitId, "U");
        EXPECT_EQ(revenue[0].formatName, c.name);
        EXPECT_EQ(revenue[0].networkName, "TestNetwork");
        EXPECT_EQ(revenue[0].placement, "level_end");
        EXPECT_DOUBLE_EQ(revenue[0].revenue, c.usd);
    }
}

TEST_F(AdNetworkTest, BannerPaysWhenVisibleAndEveryThirtySecondsWhileVisible) {
    ads.createBanner("B1", ScreenAnchor::BottomCentre);
    ads.createBanner("B2", ScreenAnchor::BottomCentre);
    // Creating a banner also starts its load, so both resolve after the usual 0.5 s without a load
    // call.
    run(0.5);
    EXPECT_EQ(take(), (Strings{"banner.loaded B1", "banner.loaded B2"})) << "banners load themselves";
    run(10.0);
    EXPECT_TRUE(revenue.empty()) << "a hidden banner earns nothing";
    EXPECT_TRUE(ads.visibleAdViews().empty());

    ads.showBanner("B1");
    ads.showBanner("B1");  // already visible: no second impression
    deliver();
    // The 30 s interval starts when the banner becomes visible, not when it loaded 10 s earlier.
    // At 29.9 s there is just the first payment, and the 0.1 s that follows brings the second.
    run(29.9);
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0].formatName, "BANNER");
    EXPECT_DOUBLE_EQ(revenue[0].revenue, 0.0005);
    run(0.1);
    EXPECT_EQ(revenue.size(), 2u);
    ASSERT_EQ(ads.visibleAdViews().size(), 1u);
    EXPECT_EQ(ads.visibleAdViews()[0].unitId, "B1");
    EXPECT_EQ(ads.visibleAdViews()[0].anchor, ScreenAnchor::BottomCentre);

    ads.hideBanner("B1");
    ads.showBanner("B2");
    // B2 starts an interval of its own on showing. It pays at 0, 30 and 60 s of these 65 s, while
    // the hidden B1 adds nothing, which takes the total from two records to five.
    run(65.0);
    EXPECT_EQ(take().back(), "banner.revenue B2");
    ASSERT_EQ(revenue.size(), 5u);  // B2 on showing, then at 30 s and 60 s
    EXPECT_EQ(revenue[2].unitId, "B2");
}

TEST_F(AdNetworkTest, BannerShownBeforeLoadPaysWhenItLoads) {
    ads.createMrec("M", ScreenAnchor::Centred);
    // Showing before the load has finished is remembered: nothing is paid yet, and the impression
    // follows as soon as the load resolves.
    ads.showMrec("M");
    deliver();
    EXPECT_TRUE(revenue.empty());
    run(0.5);
    EXPECT_EQ(take(), (Strings{"mrec.loaded M", "mrec.revenue M"}));
    EXPECT_EQ(revenue[0].formatName, "MREC");
    EXPECT_DOUBLE_EQ(revenue[0].revenue, 0.001);
}

TEST_F(AdNetworkTest, BannerRefreshPausesBehindAFullScreenAd) {
    ads.createBanner("B", ScreenAnchor::TopCentre);
    ads.showBanner("B");
    ads.loadInterstitial("I");
    run(20.0);  // 19.5 s of banner time (it loaded at 0.5 s)
    ads.showInterstitial("I");
    run(60.0);  // covered: no banner refresh
    ads.closeShowingAd();
    deliver();
    EXPECT_EQ(revenue.size(), 2u);  // banner once, interstitial once
    // The banner had 19.5 s behind it when it was covered, so 10.4 s more makes 29.9 s and no
    // payment. The next 0.2 s passes 30 s and brings the third record.
    run(10.4);
    EXPECT_EQ(revenue.size(), 2u);
    run(0.2);
    EXPECT_EQ(revenue.size(), 3u);
}

TEST_F(AdNetworkTest, OneLongStepGivesTheSameOrderAsManyShortOnes) {
    ads.setAutoClose(AutoClose::Reward);
    ads.createBanner("B", ScreenAnchor::TopCentre);
    ads.showBanner("B");
    ads.loadRewarded("R");
    ads.advance(0.5);
    ads.showRewarded("R");
    ads.loadInterstitial("I");
    // One step covers several events, which must come out in time order. The interstitial loads at
    // 1.0 s behind the showing ad, and the rewarded ad closes itself at 1.5 s. The banner was paid
    // at 0.5 s and covered for one second, so it refreshes at 31.5 s; its next refresh at 61.5 s
    // lies beyond the end at 40.5 s.
    ads.advance(40.0);
    deliver();
    EXPECT_EQ(take(), (Strings{"banner.loaded B", "banner.revenue B", "rewarded.loaded R", "rewarded.displayed R",
                               "rewarded.revenue R", "inter.loaded I", "rewarded.reward R", "rewarded.hidden R",
                               "banner.revenue B"}));
    EXPECT_DOUBLE_EQ(ads.deviceTime(), 40.5);
}

TEST_F(AdNetworkTest, WhatAHandlerCausesWaitsForTheNextDelivery) {
    // A handler that asks again at once (and fails at once) gets its answer one
    // frame later, never inside the same delivery: no runaway loop.
    int failures = 0;
    // No ad is loaded, so each showRewarded fails at once and queues another displayFailed. A
    // delivery hands out what was queued when it began, which gives one failure per deliver call.
    ads.rewarded.displayFailed.add([&](const AdError&, const AdInfo&) {
        ++failures;
        ads.showRewarded("R");
    });
    ads.showRewarded("R");
    deliver();
    EXPECT_EQ(failures, 1);
    deliver();
    EXPECT_EQ(failures, 2);
}

TEST_F(AdNetworkTest, ShowWithoutAReadyAdOrOverAnotherAdFails) {
    ads.showInterstitial("I");
    loadAndWait(AdFormat::Rewarded, "R");
    loadAndWait(AdFormat::AppOpen, "A");
    ads.showRewarded("R");
    // R is still on screen, so this show is refused with AlreadyShowing and A stays ready. The
    // NotReady error comes from the first show, for which nothing had been loaded.
    ads.showAppOpen("A");
    EXPECT_TRUE(ads.isAppOpenReady("A")) << "a refused show keeps the ad";
    deliver();
    EXPECT_EQ(errors, (std::vector<AdErrorCode>{AdErrorCode::NotReady, AdErrorCode::AlreadyShowing}));
    ASSERT_TRUE(ads.showingAd());
    EXPECT_EQ(ads.showingAd()->unitId, "R");
}

TEST_F(AdNetworkTest, RepeatedLoadRequestsWhileLoadingAreOne) {
    ads.setPolicy(AdFormat::Interstitial, AdPolicy::failNext(1));
    ads.loadInterstitial("I");
    ads.loadInterstitial("I");
    run(0.5);
    // Had the second request counted as a load of its own, it would have filled after the single
    // failure, and a loaded entry would appear here too.
    EXPECT_EQ(take(), Strings{"inter.loadFailed I"});
    EXPECT_EQ(ads.policy(AdFormat::Interstitial), AdPolicy::fill()) << "the one failure is used up";
}

TEST(AdNetworkStartTest, RequestsBeforeInitialiseFailAndInitialiseReportsOnce) {
    TestAdNetwork ads;
    int initialised = 0;
    std::vector<AdErrorCode> errors;
    ads.sdkInitialised.add([&](const AdSdkConfiguration&) { ++initialised; });
    ads.interstitial.loadFailed.add([&](const std::string&, const AdError& e) { errors.push_back(e.code); });
    ads.loadInterstitial("I");
    ads.advance(0.5);
    ads.deliverNotifications();
    EXPECT_EQ(errors, std::vector<AdErrorCode>{AdErrorCode::NotInitialised});

    ads.setSdkKey("key");
    ads.setUserId("user");
    ads.initialise();
    // The second call must not queue another notification, and the two deliveries below would show
    // it if it did.
    ads.initialise();
    EXPECT_EQ(initialised, 0) << "the notification comes at the service step";
    ads.deliverNotifications();
    ads.deliverNotifications();
    EXPECT_EQ(initialised, 1);
    EXPECT_TRUE(ads.isInitialised());
}

TEST(AdNetworkStartTest, BadScriptValuesAreRefused) {
    EXPECT_EQ(adFormatFromScriptName("appopen"), AdFormat::AppOpen);
    EXPECT_FALSE(adFormatFromScriptName("video"));
    EXPECT_EQ(adPolicyFromScript("fail 3"), AdPolicy::failNext(3));
    // These cover a missing count, a negative one, trailing characters, an extra word, wrong case
    // and empty text. The count has to be the whole remainder of the script, and policy names are
    // case-sensitive.
    for (const char* bad : {"fail", "fail -1", "fail 2x", "fail 1 2", "Fill", ""})
        EXPECT_FALSE(adPolicyFromScript(bad)) << bad;
    EXPECT_EQ(autoCloseFromScriptName("skip"), AutoClose::Skip);
    EXPECT_FALSE(autoCloseFromScriptName("on"));

    TestAdNetwork ads;
    EXPECT_THROW(ads.setPolicy(AdFormat::Banner, AdPolicy::failNext(-1)), std::invalid_argument);
    EXPECT_THROW(ads.setLoadLatency(-0.1), std::invalid_argument);
    // The rejected policy has left the earlier one in place, so a throw does not leave the format
    // half changed.
    EXPECT_EQ(ads.policy(AdFormat::Banner), AdPolicy::fill());
}

TEST(NotificationListTest, ThrowingHandlerIsLoggedAndOthersStillRun) {
    std::vector<std::string> errorsLogged;
    int sink = log::addSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) errorsLogged.emplace_back(text);
    });
    NotificationList<int> list("daily prize claimed");
    std::vector<int> got;
    // Captured by reference because the identifier is known only after the third add below, while
    // the handler that uses it is attached before that.
    int second = 0;
    list.add([&](int) { throw std::runtime_error("broken"); });
    list.add([&](int d) {
        got.push_back(d);
        list.remove(second);  // detached during the raise: not called any more
        // A handler added during a raise first runs in the next one. raise(3) records 3 and adds
        // one; raise(4) records 4, adds another, and runs the one from before, which records 104.
        // Removing second again in that raise has no effect.
        list.add([&](int x) { got.push_back(100 + x); });
    });
    second = list.add([&](int d) { got.push_back(-d); });
    list.raise(3);
    list.raise(4);
    // The sink writes to a local vector through a reference, so it has to be detached before this
    // function returns.
    log::removeSink(sink);
    EXPECT_EQ(got, (std::vector<int>{3, 4, 104}));
    // The throwing handler stays attached, so each of the two raises logs one error.
    ASSERT_EQ(errorsLogged.size(), 2u);
    EXPECT_NE(errorsLogged[0].find("daily prize claimed handler failed: broken"), std::string::npos);
}

}  // namespace
}  // namespace engine
