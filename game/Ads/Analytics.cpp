/*
 * Connects the game to the analytics and push messaging service. InIt() asks for a dependency
 * check, and an Available answer leads to InitializeFirebase(), which sets the user data, attaches
 * the message handlers and finally sets isFirebaseInitialized. Game events sent before that flag
 * is set are dropped, not queued; the fixed events and the messaging requests do not test it.
 * Replies arrive through callbacks that hold a Ref to this component and do nothing once it yields
 * null. Most steps are written through DebugLog(), which also keeps a size-limited text in
 * logText.
 */
#include "Ads/Analytics.h"

#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_event.h"
#include "engine/services/device.h"

namespace {

namespace names = engine::analytics_names;

// Looked up anew on each call and never cached. It needs a current runtime, which is why
// detachHandlers() tests for one before coming here.
engine::AnalyticsService& service() { return engine::Runtime::current().analytics(); }

// "Level" + (index + 1) + suffix, counted in 64 bits so that no index can wrap.
std::string levelEventName(int levelIndex, const char* suffix) {
    // Index 0 with "Start" gives "Level1Start". The cast comes before the addition, so the largest
    // 32-bit index gives Level2147483648 and does not overflow.
    return "Level" + std::to_string(static_cast<std::int64_t>(levelIndex) + 1) + suffix;
}

}  // namespace

// The id has to be in place before start-up, because InitializeFirebase() passes it to
// setUserId().
void Analytics::onCreate() { deviceId = engine::Runtime::current().device().uniqueIdentifier(); }

void Analytics::onDestroy() { detachHandlers(); }

void Analytics::detachHandlers() {
    // Destruction can come when the runtime or its analytics service is already gone. There is
    // then nothing to detach from, and service() must not be called.
    if (!engine::Runtime::tryCurrent() || !engine::Runtime::current().services().analytics) return;
    service().messageReceived.remove(messageHandler_);
    service().tokenReceived.remove(tokenHandler_);
    // Cleared so that a later call does not present ids that have already been removed.
    messageHandler_ = tokenHandler_ = 0;
}

void Analytics::InIt() {
    // The check may answer after this component has been destroyed, so the callback captures a Ref
    // and looks the object up again instead of holding a bare this.
    engine::Ref<Analytics> self(this);
    service().checkDependencies([self](engine::DependencyStatus status) {
        Analytics* me = self.get();
        if (!me) return;
        me->dependencyStatus = status;
        // Any other status ends start-up here. On a first start isFirebaseInitialized then stays
        // false and the game events keep being dropped, until another InIt() call succeeds.
        if (status == engine::DependencyStatus::Available) {
            me->InitializeFirebase();
        } else {
            engine::log::error("Could not resolve all analytics dependencies: " +
                               std::string(engine::dependencyStatusName(status)));
        }
    });
}

void Analytics::InitializeFirebase() {
    DebugLog("Enabling data collection.");
    service().setCollectionEnabled(true);

    DebugLog("Set user properties.");
    service().setUserProperty(std::string(names::kPropertySignUpMethod), "Google");
    service().setUserId(deviceId);
    service().setSessionTimeout(std::chrono::minutes(30));
    // This is not the flag that the game events test; they wait for isFirebaseInitialized at the
    // end of this method.
    firebaseInitialized = true;

    // A second start-up must not leave the first start-up's handlers behind.
    detachHandlers();
    engine::Ref<Analytics> self(this);
    // The returned id is the only means of removing the handler again, so it is kept for
    // detachHandlers().
    messageHandler_ = service().messageReceived.add([self](const engine::PushMessage& m) {
        if (Analytics* me = self.get()) me->OnMessageReceived(m);
    });
    tokenHandler_ = service().tokenReceived.add([self](const engine::RegistrationToken& t) {
        if (Analytics* me = self.get()) me->OnTokenReceived(t);
    });
    // The outcome of this request, and of the permission request below, is only logged. The flag
    // that opens the game events is set without waiting for either, so a refused permission does
    // not stop them.
    service().subscribeTopic(topic, completionFor("SubscribeAsync"));
    DebugLog("Messaging initialized");
    service().requestNotificationPermission(completionFor("RequestPermissionAsync"));
    isFirebaseInitialized = true;
}

void Analytics::DebugLog(const std::string& text) {
    engine::log::line(text);
    // Every entry ends in a newline, and the trimming below counts on that to find where the
    // oldest line stops.
    logText += text;
    logText += '\n';
    // The oldest whole lines go first. A single line longer than the cap
    // cannot be kept whole, so it goes too.
    while (logText.size() > static_cast<std::size_t>(kMaxLogSize)) {
        auto cut = logText.find('\n');
        if (cut == std::string::npos) {
            logText.clear();
            break;
        }
        // The newline goes with its line, so the text again begins at the start of a line. With a
        // cap of 10, the lines "aaaa", "bbbb" and "cc" take 13 characters with their newlines;
        // dropping the first leaves 8 and ends the loop.
        logText.erase(0, cut + 1);
    }
    // Far beyond any real text height, so a view that limits the offset to its content ends up at
    // the newest line. As a float the number rounds to 2147483648.
    scrollViewVector.y = static_cast<float>(std::numeric_limits<std::int32_t>::max());
}

void Analytics::OnMessageReceived(const engine::PushMessage& message) {
    DebugLog("Received a new message");
    // The notification is optional: a message that carries only data skips this block and still
    // has its sender, link and data logged.
    if (message.notification) {
        DebugLog("title: " + message.notification->title);
        DebugLog("body: " + message.notification->body);
        if (message.notification->androidChannelId)
            DebugLog("android channel_id: " + *message.notification->androidChannelId);
    }
    // Empty parts leave no line at all, so a missing "from" or "link" in the log means that the
    // message had none.
    if (!message.from.empty()) DebugLog("from: " + message.from);
    if (!message.link.empty()) DebugLog("link: " + message.link);
    if (!message.data.empty()) {
        DebugLog("data:");
        for (const auto& [key, value] : message.data) DebugLog("  " + key + ": " + value);
    }
}

// The token identifies this device to the push backend: it stays out of the log.
void Analytics::OnTokenReceived(const engine::RegistrationToken&) { DebugLog("Received Registration Token"); }

// Turns the outcome of a request into log lines that begin with the operation name, which tells
// apart requests that were running at the same time.
void Analytics::LogTaskCompletion(const engine::RequestResult& result, const std::string& operation) {
    switch (result.outcome) {
        case engine::RequestOutcome::Cancelled: DebugLog(operation + " canceled."); break;
        case engine::RequestOutcome::Failed:
            DebugLog(operation + " encounted an error.");
            // Each error gets its own line: a code name "Timeout" with the description "no reply"
            // gives "Error.Timeout: no reply", and without a code name the description stands
            // alone. An empty list leaves just the line above.
            for (const engine::ServiceError& e : result.errors)
                DebugLog(e.codeName.empty() ? e.description : "Error." + e.codeName + ": " + e.description);
            break;
        case engine::RequestOutcome::Completed: DebugLog(operation + " completed"); break;
    }
}

// Builds the completion callback for requests that report nothing but a result. The name is taken
// by value and moved into the closure, because the reply can come long after the caller's string
// has gone.
engine::RequestCompletion Analytics::completionFor(std::string operation) {
    engine::Ref<Analytics> self(this);
    return [self, operation = std::move(operation)](const engine::RequestResult& result) {
        if (Analytics* me = self.get()) me->LogTaskCompletion(result, operation);
    };
}

// --- Game events

void Analytics::sendGameEvent(const std::string& name) {
    // The single gate for events that consist of a name alone. Events with parameters repeat the
    // same test themselves.
    if (isFirebaseInitialized) service().logEvent(name);
}

// The strings are what the service receives, and some are spelled differently from their methods.
// Changing one makes later events count under a new name, apart from those already collected.
void Analytics::Splash_Screen_Event() { sendGameEvent("Splash_Screen"); }
void Analytics::Main_Menu_Screen_Event() { sendGameEvent("Main_Menu_Screen"); }
void Analytics::Character_Selection_Screen_Event() { sendGameEvent("Caharcter_Selection_Screen"); }
void Analytics::Loading_Screen_Event() { sendGameEvent("Loading_Screen"); }
void Analytics::Gameplay_Screen_Event() { sendGameEvent("Gameplay_Screen"); }
void Analytics::GameComplete_Screen_Event() { sendGameEvent("GameComplete_Screen"); }
void Analytics::GameFailed_Screen_Event() { sendGameEvent("GameFailed_Screen"); }
void Analytics::GamePaused_Screen_Event() { sendGameEvent("GamePasued_Screen"); }
void Analytics::Shop_Screen_Event() { sendGameEvent("Shop_Screen"); }
void Analytics::Setting_Screen_Event() { sendGameEvent("Setting_Screen"); }
void Analytics::Exit_Screen_Event() { sendGameEvent("Exit_Screen"); }
void Analytics::Garage_Screen_Event() { sendGameEvent("Garage_Screen"); }
void Analytics::LevelSelection_Screen_Event() { sendGameEvent("LevelSelection_Screen"); }
void Analytics::Mode_Screen_Event() { sendGameEvent("Mode_Screen"); }
void Analytics::Weather_Screen_Event() { sendGameEvent("Weather_Screen"); }
void Analytics::Enviorment_Screen_Event() { sendGameEvent("Enviorment_Screen"); }
void Analytics::Difficulity_Screen_Event() { sendGameEvent("Difficulity_Screen"); }
void Analytics::Carrer_Modes_Event() { sendGameEvent("Carrer_Mode"); }
void Analytics::Cargo_Modes_Event() { sendGameEvent("Cargo_Mode"); }

// The number is sent exactly as given, unlike in the Modes events, which add 1: a 3 is reported
// here as level 3, while Modes_Start_Level_Event(3) sends "Level4Start".
void Analytics::LevelNumber_Event(int levelnumber) {
    if (!isFirebaseInitialized) return;
    service().logEvent(std::string(names::kEventLevelUp),
                       {{std::string(names::kParamLevel), static_cast<std::int64_t>(levelnumber)}});
}

void Analytics::Score_Event(int score) {
    if (!isFirebaseInitialized) return;
    service().logEvent(std::string(names::kEventPostScore),
                       {{std::string(names::kParamScore), static_cast<std::int64_t>(score)}});
}

void Analytics::Modes_Start_Level_Event(int LevelNumber) {
    if (!isFirebaseInitialized) return;
    // Built once because the name is both sent and logged. It is logged directly and not through
    // DebugLog(), so it does not enter logText.
    const std::string name = levelEventName(LevelNumber, "Start");
    service().logEvent(name);
    engine::log::line(name);
}

// Shares the numbering of the start event, so index 0 gives "Level1End" to match "Level1Start".
// Unlike the start, it writes no log line.
void Analytics::Modes_End_Level_Event(int LevelNumber) { sendGameEvent(levelEventName(LevelNumber, "End")); }

// AdManager sends "rewarded", "skipped" or "failed" here. The text travels as a parameter of one
// event, so the three can be compared under a single name.
void Analytics::Rewarded_Outcome_Event(const std::string& outcome) {
    if (!isFirebaseInitialized) return;
    service().logEvent("Rewarded_Outcome", {{"outcome", outcome}});
}

void Analytics::Daily_Reward_Event(int day) {
    // A claim made before start-up has finished is not reported later.
    if (!isFirebaseInitialized) return;
    service().logEvent("Daily_Reward_Claimed", {{"day", static_cast<std::int64_t>(day)}});
}

Analytics* Analytics::only() {
    std::size_t found = 0;
    // The downcast relies on the search being limited to this class by staticClass(). The count
    // written to found is not passed on, so callers have just the pointer to go by and must test
    // it for null.
    return static_cast<Analytics*>(engine::findOnlyInstance(staticClass(), found));
}

// --- Fixed events

void Analytics::AnalyticsLogin() {
    // Like the other fixed events, this one goes to the service without testing
    // isFirebaseInitialized. The log line is written before the call, so it shows the attempt and
    // not its success.
    DebugLog("Logging a login event.");
    service().logEvent(std::string(names::kEventLogin));
}

void Analytics::AnalyticsProgress() {
    DebugLog("Logging a progress event.");
    // The fixed events carry constant parameters, so their numbers say nothing about the player.
    service().logEvent("progress", {{"percent", 0.4}});
}

void Analytics::AnalyticsScore() {
    DebugLog("Logging a post-score event.");
    service().logEvent(std::string(names::kEventPostScore), {{std::string(names::kParamScore), std::int64_t{42}}});
}

void Analytics::AnalyticsGroupJoin() {
    DebugLog("Logging a group join event.");
    service().logEvent(std::string(names::kEventJoinGroup),
                       {{std::string(names::kParamGroupId), std::string("spoon_welders")}});
}

void Analytics::AnalyticsLevelUp() {
    DebugLog("Logging a level up event.");
    // One event with an integer, a text and a floating-point parameter together.
    service().logEvent(std::string(names::kEventLevelUp), {
                                                              {std::string(names::kParamLevel), std::int64_t{5}},
                                                              {std::string(names::kParamCharacter), std::string("mrspoon")},
                                                              {"hit_accuracy", 3.14},
                                                          });
}

void Analytics::ResetAnalyticsData() {
    DebugLog("Reset analytics data.");
    // Only the service's data is reset; logText, deviceId and isFirebaseInitialized keep their
    // values.
    service().resetData();
}

void Analytics::DisplayAnalyticsInstanceId() {
    engine::Ref<Analytics> self(this);
    // The reply brings an id beside the result, so completionFor(), whose callback takes the
    // result alone, does not fit and the outcomes are handled here.
    service().fetchAppInstanceId([self](const engine::RequestResult& result, const std::string& id) {
        Analytics* me = self.get();
        if (!me) return;
        switch (result.outcome) {
            case engine::RequestOutcome::Cancelled: me->DebugLog("App instance ID fetch was canceled."); break;
            case engine::RequestOutcome::Failed: {
                std::string error;
                for (const engine::ServiceError& e : result.errors)
                    error += (error.empty() ? "" : "; ") + e.description;
                me->DebugLog("Encounted an error fetching app instance ID " + error);
                break;
            }
            case engine::RequestOutcome::Completed: me->DebugLog("App instance ID: " + id); break;
        }
    });
}

// --- Messaging

void Analytics::Subscribe() { service().subscribeTopic(topic, completionFor("SubscribeAsync")); }

// The topic is read at the moment of the call. If it was changed after subscribing, this names the
// new topic and the old subscription stays.
void Analytics::Unsubscribe() { service().unsubscribeTopic(topic, completionFor("UnsubscribeAsync")); }

// The token stays inside the request; only the outcome is written.
void Analytics::GetToken() {
    // fetchToken() passes two arguments to its callback, so the Ref check of completionFor() is
    // repeated by hand. The token parameter is left unnamed and cannot be used by mistake.
    engine::Ref<Analytics> self(this);
    service().fetchToken([self](const engine::RequestResult& result, const engine::RegistrationToken&) {
        if (Analytics* me = self.get()) me->LogTaskCompletion(result, "GetTokenAsync");
    });
}

void Analytics::DeleteToken() { service().deleteToken(completionFor("DeleteTokenAsync")); }

void Analytics::ToggleTokenOnInit() {
    // The present setting is read from the service and not from a copy kept here, so each call
    // flips whatever is in force.
    const bool enabled = !service().tokenAutoRegistration();
    service().setTokenAutoRegistration(enabled);
    DebugLog(std::string("Set TokenRegistrationOnInitEnabled to ") + (enabled ? "True" : "False"));
}

// Only topic can be set from scene data; the start-up flags and handler ids are not bound and so
// are not loaded. InitializeFirebase() is not bound either: scene events go through InIt(), which
// puts the dependency check first. The operation names are matched as text and must stay the same
// when a method is renamed.
ENGINE_REGISTER(Analytics, engine::Behaviour) {
    c.field("topic", &Analytics::topic);
    c.op("InIt", &Analytics::InIt);
    c.op("DebugLog", &Analytics::DebugLog);
    c.op("Splash_Screen_Event", &Analytics::Splash_Screen_Event);
    c.op("Main_Menu_Screen_Event", &Analytics::Main_Menu_Screen_Event);
    c.op("Character_Selection_Screen_Event", &Analytics::Character_Selection_Screen_Event);
    c.op("Loading_Screen_Event", &Analytics::Loading_Screen_Event);
    c.op("Gameplay_Screen_Event", &Analytics::Gameplay_Screen_Event);
    c.op("GameComplete_Screen_Event", &Analytics::GameComplete_Screen_Event);
    c.op("GameFailed_Screen_Event", &Analytics::GameFailed_Screen_Event);
    c.op("GamePaused_Screen_Event", &Analytics::GamePaused_Screen_Event);
    c.op("Shop_Screen_Event", &Analytics::Shop_Screen_Event);
    c.op("Setting_Screen_Event", &Analytics::Setting_Screen_Event);
    c.op("Exit_Screen_Event", &Analytics::Exit_Screen_Event);
    c.op("Garage_Screen_Event", &Analytics::Garage_Screen_Event);
    c.op("LevelSelection_Screen_Event", &Analytics::LevelSelection_Screen_Event);
    c.op("Mode_Screen_Event", &Analytics::Mode_Screen_Event);
    c.op("Weather_Screen_Event", &Analytics::Weather_Screen_Event);
    c.op("Enviorment_Screen_Event", &Analytics::Enviorment_Screen_Event);
    c.op("Difficulity_Screen_Event", &Analytics::Difficulity_Screen_Event);
    c.op("Carrer_Modes_Event", &Analytics::Carrer_Modes_Event);
    c.op("Cargo_Modes_Event", &Analytics::Cargo_Modes_Event);
    c.op("LevelNumber_Event", &Analytics::LevelNumber_Event);
    c.op("Score_Event", &Analytics::Score_Event);
    c.op("Modes_Start_Level_Event", &Analytics::Modes_Start_Level_Event);
    c.op("Modes_End_Level_Event", &Analytics::Modes_End_Level_Event);
    c.op("Rewarded_Outcome_Event", &Analytics::Rewarded_Outcome_Event);
    c.op("Daily_Reward_Event", &Analytics::Daily_Reward_Event);
    c.op("AnalyticsLogin", &Analytics::AnalyticsLogin);
    c.op("AnalyticsProgress", &Analytics::AnalyticsProgress);
    c.op("AnalyticsScore", &Analytics::AnalyticsScore);
    c.op("AnalyticsGroupJoin", &Analytics::AnalyticsGroupJoin);
    c.op("AnalyticsLevelUp", &Analytics::AnalyticsLevelUp);
    c.op("ResetAnalyticsData", &Analytics::ResetAnalyticsData);
    c.op("DisplayAnalyticsInstanceId", &Analytics::DisplayAnalyticsInstanceId);
    c.op("Subscribe", &Analytics::Subscribe);
    c.op("Unsubscribe", &Analytics::Unsubscribe);
    c.op("GetToken", &Analytics::GetToken);
    c.op("DeleteToken", &Analytics::DeleteToken);
    c.op("ToggleTokenOnInit", &Analytics::ToggleTokenOnInit);
    c.op("Toggle_Token_On_Init", &Analytics::Toggle_Token_On_Init);
}
