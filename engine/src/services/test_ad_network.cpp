/*
 * Simulates an ad network on its own clock, with no real ads. Loads become timers, and advance()
 * runs the timers, auto-close and banner refreshes in time order. Policies decide per format
 * whether a load fills or a show fails. State such as readiness changes at once, but notifications
 * go into a queue that deliverNotifications() empties, so handlers do not run inside the call that
 * caused them. A full-screen unit goes from load to ready to shown, one ad on screen at a time;
 * banners and MRECs load when created and earn again at each refresh while visible.
 */
#include "engine/services/test_ad_network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/log.h"

namespace engine {
namespace {

// Device time comes in 1/60 s steps that do not add up exactly; an event due
// within this much of the end of a step happens in that step.
constexpr double kTimeEpsilon = 1e-9;

// Strips spaces and tabs only, and returns a view into the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Used for log text about ad views, so a format other than Mrec reads as a banner.
std::string_view viewWord(AdFormat format) { return format == AdFormat::Mrec ? "MREC" : "banner"; }

}  // namespace

// Script names are matched exactly, in lower case, and differ from the words of adFormatName:
// "interstitial" here is "INTER" there.
std::optional<AdFormat> adFormatFromScriptName(std::string_view name) {
    if (name == "interstitial") return AdFormat::Interstitial;
    if (name == "rewarded") return AdFormat::Rewarded;
    if (name == "appopen") return AdFormat::AppOpen;
    if (name == "banner") return AdFormat::Banner;
    if (name == "mrec") return AdFormat::Mrec;
    return std::nullopt;
}

// Accepts "fill", "nofill", "fail-display" or "fail N", with outer blanks ignored. Other text
// gives nullopt, so the caller can report it.
std::optional<AdPolicy> adPolicyFromScript(std::string_view text) {
    text = trim(text);
    if (text == "fill") return AdPolicy::fill();
    if (text == "nofill") return AdPolicy::noFill();
    if (text == "fail-display") return AdPolicy::failDisplay();
    // A blank must follow the word, so "fail3" and a bare "fail" are refused.
    if (!text.starts_with("fail ") && !text.starts_with("fail\t")) return std::nullopt;
    // Skips the four letters of "fail" and trims the gap: "fail  3" leaves "3".
    std::string_view number = trim(text.substr(4));
    int n = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The whole remainder must be one number: "3x" stops early, "-1" parses but is negative, and a
    // value too large for int sets ec.
    if (ec != std::errc{} || end != number.data() + number.size() || n < 0) return std::nullopt;
    return AdPolicy::failNext(n);
}

std::optional<AutoClose> autoCloseFromScriptName(std::string_view name) {
    if (name == "reward") return AutoClose::Reward;
    if (name == "skip") return AutoClose::Skip;
    if (name == "off") return AutoClose::Off;
    return std::nullopt;
}

// infoFor puts this amount into each report it builds, including loaded and failed ones; only a
// revenuePaid notification means it was earned.
double TestAdNetwork::revenueFor(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return 0.0005;
        case AdFormat::Mrec: return 0.001;
        case AdFormat::Interstitial: return 0.01;
        case AdFormat::Rewarded: return 0.02;
        case AdFormat::AppOpen: return 0.005;
    }
    return 0.0;
}

TestAdNetwork::TestAdNetwork() = default;

// The key and user id only matter to a real network; the test network needs
// neither and deliberately keeps no copy, so they cannot leak from here.
void TestAdNetwork::setSdkKey(const std::string& key) { (void)key; }
void TestAdNetwork::setUserId(const std::string& userId) { (void)userId; }

void TestAdNetwork::initialise() {
    if (initialiseCalled_) return;  // the initialised notification comes once per run
    initialiseCalled_ = true;
    // Set at once, not on delivery, so a load that resolves before handlers hear of the
    // initialisation already passes the check in decideLoad.
    initialised_ = true;
    queue([this] { sdkInitialised.raise(AdSdkConfiguration{true, "US"}); });
}

// --- Policies

void TestAdNetwork::setPolicy(AdFormat format, AdPolicy policy) {
    if (policy.kind == AdPolicy::Kind::FailNext && policy.count < 0)
        throw std::invalid_argument("ad policy 'fail N' needs N >= 0, got " + std::to_string(policy.count));
    // "fail 0" is stored as fill, so policy() does not report a failure count that is already used
    // up.
    if (policy.kind == AdPolicy::Kind::FailNext && policy.count == 0) policy = AdPolicy::fill();
    policies_[format] = policy;
}

// A format without a stored policy fills. Looking it up with find() keeps this method const and
// adds no entry.
AdPolicy TestAdNetwork::policy(AdFormat format) const {
    auto it = policies_.find(format);
    return it == policies_.end() ? AdPolicy::fill() : it->second;
}

// Applies to loads scheduled from now on; timers already set keep their due time. With zero
// latency a load still resolves in advance(), not inside the load call.
void TestAdNetwork::setLoadLatency(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        throw std::invalid_argument("ad load latency must be a finite number of seconds >= 0");
    latency_ = seconds;
}

// Decides one load and writes error only when it returns false. A failure for lack of
// initialisation returns before the policy is read, so it does not use up a FailNext count. The
// policy belongs to the format, so units of the same format share that count.
bool TestAdNetwork::decideLoad(AdFormat format, AdError& error) {
    if (!initialised_) {
        error = {AdErrorCode::NotInitialised, "the ad SDK has not been initialised"};
        return false;
    }
    AdPolicy& p = policies_[format];
    switch (p.kind) {
        case AdPolicy::Kind::Fill:
        // A FailDisplay unit loads normally; the failure comes in show().
        case AdPolicy::Kind::FailDisplay: return true;
        case AdPolicy::Kind::NoFill: error = {AdErrorCode::NoFill, "no fill"}; return false;
        case AdPolicy::Kind::FailNext:
            if (p.count <= 0) {
                p = AdPolicy::fill();
                return true;
            }
            // The count drops with each failed load. With a count of 2 the first load fails and
            // leaves 1, the second fails and switches the policy to fill, and the third succeeds.
            if (--p.count == 0) p = AdPolicy::fill();
            error = {AdErrorCode::NetworkError, "test load failure"};
            return false;
    }
    return true;
}

// --- Plumbing

AdInfo TestAdNetwork::infoFor(AdFormat format, const std::string& unitId, const std::string& placement) const {
    AdInfo info;
    info.unitId = unitId;
    info.formatName = std::string(adFormatName(format));
    info.networkName = std::string(kNetworkName);
    info.placement = placement;
    // Built from the format word, for example "test-INTER" for an interstitial.
    info.creativeId = "test-" + info.formatName;
    info.revenue = revenueFor(format);
    info.revenuePrecision = "exact";
    return info;
}

void TestAdNetwork::schedule(double delay, std::function<void()> fire) {
    // The sequence number breaks ties, so timers due at the same time fire in the order they were
    // set. It also keeps their keys distinct; otherwise emplace would drop the second one.
    timers_.emplace(std::make_pair(now_ + delay, nextSeq_++), std::move(fire));
}

// The closure runs later, in deliverNotifications(), so it must hold its own copies of ids, errors
// and infos.
void TestAdNetwork::queue(std::function<void()> notify) { queue_.push_back(std::move(notify)); }

// Queued closures keep the returned reference until delivery, so it has to name a list that lives
// as long as the network, not a temporary.
FullScreenAdNotifications& TestAdNetwork::fullScreenList(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded: return rewarded;
        case AdFormat::AppOpen: return appOpen;
        default: return interstitial;
    }
}

AdViewNotifications& TestAdNetwork::adViewList(AdFormat format) {
    return format == AdFormat::Mrec ? mrec : banner;
}

// --- Full-screen formats

void TestAdNetwork::load(AdFormat format, const std::string& unitId) {
    // The first load of a unit creates its entry here; isReady() and show() only look entries up.
    FullScreenUnit& unit = fullScreenUnits_[{format, unitId}];
    // One load at a time per unit: a second request while one is out is the
    // same request (the game's retry timer and its hidden handler can overlap).
    if (unit.loading) return;
    unit.loading = true;
    schedule(latency_, [this, format, unitId] { resolveLoad(format, unitId); });
}

void TestAdNetwork::resolveLoad(AdFormat format, const std::string& unitId) {
    FullScreenUnit& unit = fullScreenUnits_[{format, unitId}];
    unit.loading = false;
    auto& list = fullScreenList(format);
    // A unit that already holds an ad keeps it and says so again; no new ad is
    // fetched, so the policy is not consulted.
    AdError error;
    // The order of this test matters: a ready unit skips decideLoad and so does not spend a
    // FailNext count.
    if (unit.ready || decideLoad(format, error)) {
        unit.ready = true;
        queue([&list, info = infoFor(format, unitId)] { list.loaded.raise(info); });
    } else {
        queue([&list, unitId, error] { list.loadFailed.raise(unitId, error); });
    }
}

// Turns true when the load resolves, which can be before the loaded notification is delivered.
bool TestAdNetwork::isReady(AdFormat format, const std::string& unitId) const {
    auto it = fullScreenUnits_.find({format, unitId});
    return it != fullScreenUnits_.end() && it->second.ready;
}

// Tries to put a loaded ad on screen and queues the result either way. A refusal because another
// ad is showing comes first and leaves this unit's ad ready, while a display failure by policy
// uses the ad up.
void TestAdNetwork::show(AdFormat format, const std::string& unitId, const std::string& placement) {
    auto& list = fullScreenList(format);
    // Built before the checks, because the failure reports carry it too.
    AdInfo info = infoFor(format, unitId, placement);
    auto fail = [&](AdErrorCode code, std::string message) {
        queue([&list, error = AdError{code, std::move(message)}, info] { list.displayFailed.raise(error, info); });
    };
    if (showing_) {
        fail(AdErrorCode::AlreadyShowing, "another full-screen ad is showing");
        return;
    }
    auto it = fullScreenUnits_.find({format, unitId});
    if (it == fullScreenUnits_.end() || !it->second.ready) {
        fail(AdErrorCode::NotReady, "no ad is loaded for unit '" + unitId + "'");
        return;
    }
    it->second.ready = false;  // a shown ad is used up, whether or not it displays
    if (policy(format).kind == AdPolicy::Kind::FailDisplay) {
        fail(AdErrorCode::DisplayFailed, "test display failure");
        return;
    }
    // The start time is what auto-close and the elapsed time in showingAd() are measured from.
    showing_ = Showing{format, unitId, placement, now_};
    queue([&list, info] { list.displayed.raise(info); });
    queue([&list, info] { list.revenuePaid.raise(info); });
}

// Needs showing_ to be set; the callers check that first. The slot is freed before the
// notifications are delivered, so a hidden handler can show the next ad straight away.
void TestAdNetwork::endShowing(bool withReward) {
    // A copy, because the reset on the next line destroys the original.
    Showing ended = *showing_;
    showing_.reset();
    auto& list = fullScreenList(ended.format);
    AdInfo info = infoFor(ended.format, ended.unitId, ended.placement);
    // The reward report goes first: the game pays out on hidden only when it
    // has already heard of the reward.
    if (withReward && ended.format == AdFormat::Rewarded)
        queue([this, info] { rewarded.rewardReceived.raise(AdReward{"TestReward", 1}, info); });
    queue([&list, info] { list.hidden.raise(info); });
}

// Ends the ad as watched to the end. endShowing() grants the reward for the rewarded format only,
// so for other formats this has the same effect as closeShowingAd().
bool TestAdNetwork::finishShowingAd() {
    if (!showing_) return false;
    endShowing(true);
    return true;
}

bool TestAdNetwork::closeShowingAd() {
    if (!showing_) return false;
    endShowing(false);
    return true;
}

// Breaks off an ad that had already been reported as displayed. Listeners get displayFailed after
// displayed, with no hidden notification and no reward.
bool TestAdNetwork::failShowingAd() {
    if (!showing_) return false;
    Showing ended = *showing_;
    showing_.reset();
    auto& list = fullScreenList(ended.format);
    queue([&list, info = infoFor(ended.format, ended.unitId, ended.placement)] {
        list.displayFailed.raise(AdError{AdErrorCode::DisplayFailed, "test display failure while showing"}, info);
    });
    return true;
}

void TestAdNetwork::loadInterstitial(const std::string& unitId) { load(AdFormat::Interstitial, unitId); }
bool TestAdNetwork::isInterstitialReady(const std::string& unitId) const { return isReady(AdFormat::Interstitial, unitId); }
// The last string parameter is ignored here, as it is in the rewarded and app-open versions.
void TestAdNetwork::showInterstitial(const std::string& unitId, const std::string& placement, const std::string&) {
    show(AdFormat::Interstitial, unitId, placement);
}

void TestAdNetwork::loadRewarded(const std::string& unitId) { load(AdFormat::Rewarded, unitId); }
bool TestAdNetwork::isRewardedReady(const std::string& unitId) const { return isReady(AdFormat::Rewarded, unitId); }
void TestAdNetwork::showRewarded(const std::string& unitId, const std::string& placement, const std::string&) {
    show(AdFormat::Rewarded, unitId, placement);
}

void TestAdNetwork::loadAppOpen(const std::string& unitId) { load(AdFormat::AppOpen, unitId); }
bool TestAdNetwork::isAppOpenReady(const std::string& unitId) const { return isReady(AdFormat::AppOpen, unitId); }
void TestAdNetwork::showAppOpen(const std::string& unitId, const std::string& placement, const std::string&) {
    show(AdFormat::AppOpen, unitId, placement);
}

// --- Banners and MREC

void TestAdNetwork::createAdView(AdFormat format, const std::string& unitId, ScreenAnchor anchor) {
    // Format and unit id together form the key, so a banner and an MREC may share an id.
    UnitKey key{format, unitId};
    auto it = adViews_.find(key);
    if (it != adViews_.end()) {
        log::warning("test ad network: " + std::string(viewWord(format)) + " '" + unitId +
                     "' was created twice; it moves to the new anchor");
        it->second.anchor = anchor;
        return;
    }
    AdViewUnit view;
    view.format = format;
    view.anchor = anchor;
    // Each created view gets a fresh number. If view 1 is destroyed and the same id is created
    // again as view 2, a timer still carrying 1 finds no match and does nothing.
    view.generation = nextGeneration_++;
    adViews_.emplace(key, view);
    // Loading starts at creation, whether or not the view is shown yet.
    loadAdView(key, view.generation);
}

// Returns null after a warning when the view does not exist, so callers turn into no-ops. The
// pointer is good only until that view is erased.
TestAdNetwork::AdViewUnit* TestAdNetwork::findAdView(AdFormat format, const std::string& unitId,
                                                     std::string_view action) {
    auto it = adViews_.find({format, unitId});
    if (it != adViews_.end()) return &it->second;
    log::warning("test ad network: " + std::string(action) + " of " + std::string(viewWord(format)) + " '" + unitId +
                 "', which was never created");
    return nullptr;
}

// Timers carry the generation of the view they were set for, so a view that
// was destroyed (and maybe created again under the same id) ignores them.
void TestAdNetwork::loadAdView(const UnitKey& key, std::uint64_t generation) {
    auto it = adViews_.find(key);
    if (it == adViews_.end() || it->second.generation != generation) return;
    it->second.loading = true;
    schedule(latency_, [this, key, generation] { resolveAdViewLoad(key, generation); });
}

// Finishes one load attempt of a view. Success ends the chain of attempts, and later refreshes in
// advance() only pay again; failure sets a retry that goes back through loadAdView().
void TestAdNetwork::resolveAdViewLoad(const UnitKey& key, std::uint64_t generation) {
    auto it = adViews_.find(key);
    if (it == adViews_.end() || it->second.generation != generation) return;
    AdViewUnit& view = it->second;
    view.loading = false;
    auto& list = adViewList(key.first);
    AdError error;
    if (decideLoad(key.first, error)) {
        view.loaded = true;
        queue([&list, info = infoFor(key.first, key.second)] { list.loaded.raise(info); });
        // A view shown before its load finished earns now, since setAdViewShown() pays only for a
        // loaded view.
        if (view.shown) {
            view.visibleFor = 0.0;
            payAdView(key);
        }
    } else {
        queue([&list, unitId = key.second, error] { list.loadFailed.raise(unitId, error); });
        // A view keeps trying at its refresh interval, as a real banner does.
        schedule(kRefreshSeconds, [this, key, generation] { loadAdView(key, generation); });
    }
}

void TestAdNetwork::payAdView(const UnitKey& key) {
    auto& list = adViewList(key.first);
    queue([&list, info = infoFor(key.first, key.second)] { list.revenuePaid.raise(info); });
}

void TestAdNetwork::setAdViewShown(AdFormat format, const std::string& unitId, bool shown) {
    AdViewUnit* view = findAdView(format, unitId, shown ? "show" : "hide");
    // Repeating the current state does nothing, so a second show neither pays again nor restarts
    // the refresh clock.
    if (!view || view->shown == shown) return;
    view->shown = shown;
    view->visibleFor = 0.0;
    // Each change from hidden to shown pays for a loaded view and begins a full refresh interval.
    // An unloaded view is paid when its load succeeds.
    if (shown && view->loaded) payAdView({format, unitId});
}

void TestAdNetwork::destroyAdView(AdFormat format, const std::string& unitId) {
    // Pending timers for the view stay in the list and expire harmlessly through the generation
    // check.
    if (findAdView(format, unitId, "destroy")) adViews_.erase({format, unitId});
}

void TestAdNetwork::createBanner(const std::string& unitId, ScreenAnchor anchor) {
    createAdView(AdFormat::Banner, unitId, anchor);
}
void TestAdNetwork::setBannerBackground(const std::string& unitId, Color colour) {
    // The view must have been created first; a colour set earlier is dropped with a warning.
    if (AdViewUnit* view = findAdView(AdFormat::Banner, unitId, "background colour")) view->background = colour;
}
void TestAdNetwork::showBanner(const std::string& unitId) { setAdViewShown(AdFormat::Banner, unitId, true); }
void TestAdNetwork::hideBanner(const std::string& unitId) { setAdViewShown(AdFormat::Banner, unitId, false); }
void TestAdNetwork::destroyBanner(const std::string& unitId) { destroyAdView(AdFormat::Banner, unitId); }

void TestAdNetwork::createMrec(const std::string& unitId, ScreenAnchor anchor) {
    createAdView(AdFormat::Mrec, unitId, anchor);
}
void TestAdNetwork::showMrec(const std::string& unitId) { setAdViewShown(AdFormat::Mrec, unitId, true); }
void TestAdNetwork::hideMrec(const std::string& unitId) { setAdViewShown(AdFormat::Mrec, unitId, false); }
void TestAdNetwork::destroyMrec(const std::string& unitId) { destroyAdView(AdFormat::Mrec, unitId); }

// --- Time

void TestAdNetwork::elapseTo(double time) {
    // Moves the clock and the visible time of banners together, so the due times that advance()
    // works out from both stay consistent.
    double dt = time - now_;
    // A banner under a full-screen ad is not on screen, so its refresh clock
    // stands still until the ad closes.
    if (!showing_ && dt > 0) {
        for (auto& [key, view] : adViews_)
            if (view.shown && view.loaded) view.visibleFor += dt;
    }
    now_ = time;
}

// Runs the simulation forward by one device step. Each pass picks the earliest event among the
// timers, the auto-close and the refreshes, moves the clock there and handles it, then looks again
// because handling may have set new events.
void TestAdNetwork::advance(double deviceSeconds) {
    if (!std::isfinite(deviceSeconds) || deviceSeconds < 0) {
        log::error("test ad network: ignored a device time step of " + std::to_string(deviceSeconds) + " s");
        return;
    }
    const double target = now_ + deviceSeconds;
    // Everything due within the step happens at its own time and in time order,
    // so a long step gives the same notifications as many short ones.
    for (;;) {
        enum class Next { None, Timer, AutoClose, Refresh } next = Next::None;
        double due = std::numeric_limits<double>::infinity();
        UnitKey refreshKey;
        if (!timers_.empty()) {
            // The map is ordered by due time, then sequence, so its first entry is the next timer.
            due = timers_.begin()->first.first;
            next = Next::Timer;
        }
        if (showing_ && autoClose_ != AutoClose::Off) {
            double t = showing_->startedAt + kAutoCloseSeconds;
            // The strict comparison lets a timer go first when both are due at the same moment;
            // the refresh test below yields to both in the same way.
            if (t < due) {
                due = t;
                next = Next::AutoClose;
            }
        }
        if (!showing_) {
            for (const auto& [key, view] : adViews_) {
                if (!view.shown || !view.loaded) continue;
                // The time left in the interval is added to the present: at now_ = 5 with 2 s
                // still to go, the refresh is due at 7. The max keeps an overdue view from being
                // placed in the past.
                double t = now_ + std::max(0.0, kRefreshSeconds - view.visibleFor);
                if (t < due) {
                    due = t;
                    next = Next::Refresh;
                    refreshKey = key;
                }
            }
        }
        // An event at 1.0000000005 s still happens in a step that ends at 1 s, as it lies within
        // kTimeEpsilon.
        if (next == Next::None || due > target + kTimeEpsilon) break;
        // The clamp stops the clock from passing the end of the step for an event taken early by
        // the epsilon, and from running backwards for one that is overdue, such as an auto-close
        // switched on late in an ad.
        elapseTo(std::clamp(due, now_, target));
        switch (next) {
            case Next::Timer: {
                // Taken out of the map before it runs, because the callback may add timers of its
                // own. A new one that falls due within this step is handled in a later pass.
                auto node = timers_.extract(timers_.begin());
                node.mapped()();
                break;
            }
            case Next::AutoClose: endShowing(autoClose_ == AutoClose::Reward); break;
            case Next::Refresh:
                // Must be reset here: otherwise the view would be due again at the same instant
                // and the loop would not end.
                adViews_[refreshKey].visibleFor = 0.0;
                payAdView(refreshKey);
                break;
            case Next::None: break;
        }
    }
    // Covers the time left after the last event, or the whole step when nothing was due.
    elapseTo(target);
}

void TestAdNetwork::deliverNotifications() {
    // What handlers queue now (a new load's failure, a show's display failure)
    // waits for the next frame, so a handler cannot keep one delivery going.
    if (queue_.empty()) return;  // most frames: no batch to make
    std::deque<std::function<void()>> batch;
    // The swap leaves queue_ empty for the handlers to fill. Running the queue in place would let
    // their additions invalidate the iteration.
    batch.swap(queue_);
    for (auto& notify : batch) notify();
}

// --- Renderer view

std::vector<AdViewState> TestAdNetwork::visibleAdViews() const {
    std::vector<AdViewState> out;
    for (const auto& [key, view] : adViews_) {
        // A view has to be both shown and loaded; one still waiting for its fill takes no room in
        // the layout.
        if (!view.shown || !view.loaded) continue;
        bool isMrec = key.first == AdFormat::Mrec;
        // Sizes are in dp: 300 by 250 for an MREC, 320 by 50 for a banner.
        out.push_back({key.second, key.first, view.anchor, view.background, isMrec ? 300 : 320, isMrec ? 250 : 50});
    }
    return out;
}

std::optional<ShowingAdState> TestAdNetwork::showingAd() const {
    if (!showing_) return std::nullopt;
    // The elapsed time follows the simulated clock, so it stands still between calls to advance().
    return ShowingAdState{showing_->unitId, showing_->format, now_ - showing_->startedAt, kWatchSeconds};
}

}  // namespace engine
