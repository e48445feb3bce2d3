// The analytics component: start-up through the dependency check, its own log
// copy, push messages, request completions and the events scenes may fire.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ad_stack.h"

namespace {

using adtest::AdStackTest;
using engine::RequestOutcome;

// Tests take one of two routes to a running component. `startPrepared` goes through the normal
// start-up and keeps the log, for tests that judge start-up itself. `startIdle` followed by
// `initialise` leaves an empty log, for tests that compare every line written afterwards.
class AnalyticsTest : public AdStackTest {
protected:
    // Offline the component is left alone by start-up; tests start it by hand.
    void startIdle() {
        start(false);
        frames(1);
    }
    // Needs `startIdle` first. The two frames let the requests made by `InIt` complete, and the
    // log is cleared last so that start-up lines don't mix with those a test expects. A failed
    // ASSERT in here leaves only this helper: the calling test runs on with an uncleared log.
    void initialise() {
        analytics().InIt();
        frames(2);
        ASSERT_TRUE(analytics().isFirebaseInitialized);
        log.lines.clear();
    }
    // Returns the kind of each record in the order they were sent. The searched key is 8
    // characters long, so the value starts at `at + 8` and runs to the next quote: for
    // `{"kind":"token"}` the key is at 1, the value at 9 and its closing quote at 14, giving the 5
    // letters of `token`.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& l : services->analytics.lines()) {
            auto at = l.find(R"("kind":")");
            out.push_back(l.substr(at + 8, l.find('"', at + 8) - at - 8));
        }
        return out;
    }
};

TEST_F(AnalyticsTest, SetupRunsInOrderOnceTheDependenciesCheckOut) {
    startPrepared();
    Analytics& a = analytics();
    EXPECT_EQ(a.dependencyStatus, engine::DependencyStatus::Available);
    EXPECT_TRUE(a.firebaseInitialized);
    EXPECT_TRUE(a.isFirebaseInitialized);
    EXPECT_EQ(a.deviceId, services->device.uniqueIdentifier());

    auto k = kinds();
    k.erase(std::remove(k.begin(), k.end(), "event"), k.end());  // impressions of shown ads, if any
    // The whole list is compared, so an extra, missing or reordered step fails. The dependency
    // check has to come first, as everything after it depends on its answer.
    EXPECT_EQ(k, (std::vector<std::string>{"dependency_check", "collection", "user_property", "user_id",
                                           "session_timeout", "token", "subscribe", "permission_request"}));
    EXPECT_EQ(records(R"("kind":"user_property","name":"sign_up_method","value":"Google")"), 1u);
    // The closing quote is part of the search text, so a longer value that merely begins with the
    // device ID does not match.
    EXPECT_EQ(records(R"("kind":"user_id","value":")" + a.deviceId + "\""), 1u);
    EXPECT_EQ(records(R"("kind":"session_timeout","seconds":1800.0)"), 1u);
    EXPECT_EQ(records(R"("kind":"subscribe","topic":"TestTopic")"), 1u);

    // Each line must be in the shared log once, and the component's own copy must be exactly these
    // lines in this order, each ended by a newline. Other objects write to the shared log too,
    // which is why only the copy is compared as a whole.
    const std::vector<std::string> lines{"Enabling data collection.", "Set user properties.", "Messaging initialized",
                                         "Received Registration Token", "SubscribeAsync completed",
                                         "RequestPermissionAsync completed"};
    std::string expectedText;
    for (const auto& l : lines) {
        EXPECT_EQ(count(l), 1u) << l;
        expectedText += l + "\n";
    }
    EXPECT_EQ(a.logText, expectedText);
}

TEST_F(AnalyticsTest, UnavailableDependenciesStopStartUp) {
    // Set before start-up, because the dependency check runs during `startPrepared` and reads the
    // status then.
    services->analytics.setDependencyStatus(engine::DependencyStatus::UnavailableMissing);
    startPrepared();
    EXPECT_EQ(analytics().dependencyStatus, engine::DependencyStatus::UnavailableMissing);
    EXPECT_FALSE(analytics().firebaseInitialized);
    EXPECT_FALSE(analytics().isFirebaseInitialized);
    EXPECT_EQ(count("Could not resolve all analytics dependencies: unavailable_missing"), 1u);
    EXPECT_EQ(records(R"("kind":"collection")"), 0u);
    // A guarded event is fired on purpose: a failed check must leave the gate shut for later
    // callers, not just end the set-up early.
    analytics().Gameplay_Screen_Event();
    EXPECT_TRUE(events("Gameplay_Screen").empty());
}

// Game events go out only once start-up has finished; nothing is sent or
// written before.
TEST_F(AnalyticsTest, GameEventsWaitForStartUp) {
    struct Case {
        std::function<void(Analytics&)> fire;
        std::string event;
        std::string params;
    };
    // Event names are compared as they are sent, so a spelling changed on one side alone fails
    // here. Level numbers are passed from zero and named from one: 0 gives `Level1Start`. INT_MAX
    // gives `Level2147483648Start`, so the one must be added in a type wider than int, where it
    // would overflow.
    const std::vector<Case> cases{
        {[](Analytics& a) { a.Splash_Screen_Event(); }, "Splash_Screen", "{}"},
        {[](Analytics& a) { a.Main_Menu_Screen_Event(); }, "Main_Menu_Screen", "{}"},
        {[](Analytics& a) { a.Character_Selection_Screen_Event(); }, "Caharcter_Selection_Screen", "{}"},
        {[](Analytics& a) { a.Loading_Screen_Event(); }, "Loading_Screen", "{}"},
        {[](Analytics& a) { a.Gameplay_Screen_Event(); }, "Gameplay_Screen", "{}"},
        {[](Analytics& a) { a.GameComplete_Screen_Event(); }, "GameComplete_Screen", "{}"},
        {[](Analytics& a) { a.GameFailed_Screen_Event(); }, "GameFailed_Screen", "{}"},
        {[](Analytics& a) { a.GamePaused_Screen_Event(); }, "GamePasued_Screen", "{}"},
        {[](Analytics& a) { a.Shop_Screen_Event(); }, "Shop_Screen", "{}"},
        {[](Analytics& a) { a.Setting_Screen_Event(); }, "Setting_Screen", "{}"},
        {[](Analytics& a) { a.Exit_Screen_Event(); }, "Exit_Screen", "{}"},
        {[](Analytics& a) { a.Garage_Screen_Event(); }, "Garage_Screen", "{}"},
        {[](Analytics& a) { a.LevelSelection_Screen_Event(); }, "LevelSelection_Screen", "{}"},
        {[](Analytics& a) { a.Mode_Screen_Event(); }, "Mode_Screen", "{}"},
        {[](Analytics& a) { a.Weather_Screen_Event(); }, "Weather_Screen", "{}"},
        {[](Analytics& a) { a.Enviorment_Screen_Event(); }, "Enviorment_Screen", "{}"},
        {[](Analytics& a) { a.Difficulity_Screen_Event(); }, "Difficulity_Screen", "{}"},
        {[](Analytics& a) { a.Carrer_Modes_Event(); }, "Carrer_Mode", "{}"},
        {[](Analytics& a) { a.Cargo_Modes_Event(); }, "Cargo_Mode", "{}"},
        {[](Analytics& a) { a.LevelNumber_Event(7); }, "level_up", R"({"level":7})"},
        {[](Analytics& a) { a.Score_Event(-3); }, "post_score", R"({"score":-3})"},
        {[](Analytics& a) { a.Modes_Start_Level_Event(0); }, "Level1Start", "{}"},
        {[](Analytics& a) { a.Modes_End_Level_Event(0); }, "Level1End", "{}"},
        {[](Analytics& a) { a.Modes_Start_Level_Event(INT_MAX); }, "Level2147483648Start", "{}"},
        // Ours, beside the design's.
        {[](Analytics& a) { a.Rewarded_Outcome_Event("skipped"); }, "Rewarded_Outcome", R"({"outcome":"skipped"})"},
        {[](Analytics& a) { a.Daily_Reward_Event(6); }, "Daily_Reward_Claimed", R"({"day":6})"},
    };
    startIdle();
    log.lines.clear();
    // First pass, before start-up: the same calls that must each send an event further down must
    // leave no record and no log line here.
    for (const Case& c : cases) c.fire(analytics());
    EXPECT_TRUE(services->analytics.lines().empty());
    EXPECT_TRUE(log.lines.empty());

    initialise();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Counted before each call, so that events already on record are not taken for the one
        // this call sends.
        std::size_t before = events(c.event).size();
        c.fire(analytics());
        auto sent = events(c.event);
        ASSERT_EQ(sent.size(), before + 1);
        // The added brace closes the record itself, so the parameters must match in full and come
        // last: level 7 is looked for as `"params":{"level":7}}`.
        EXPECT_NE(sent.back().find(R"("params":)" + c.params + "}"), std::string::npos) << sent.back();
    }
    // Only the level start names itself in the log.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Level1Start", "Level2147483648Start"}));
}

// Fixed events are sent whether or not start-up has run.
TEST_F(AnalyticsTest, FixedEventsAreSentAtAnyTime) {
    struct Case {
        std::function<void(Analytics&)> fire;
        std::string line;
        std::string record;
    };
    // The values are fixed inside the component, so each row pins the one log line and the record
    // fragment its method must produce.
    const std::vector<Case> cases{
        {[](Analytics& a) { a.AnalyticsLogin(); }, "Logging a login event.", R"("name":"login","params":{})"},
        {[](Analytics& a) { a.AnalyticsProgress(); }, "Logging a progress event.",
         R"("name":"progress","params":{"percent":0.4})"},
        {[](Analytics& a) { a.AnalyticsScore(); }, "Logging a post-score event.",
         R"("name":"post_score","params":{"score":42})"},
        {[](Analytics& a) { a.AnalyticsGroupJoin(); }, "Logging a group join event.",
         R"("name":"join_group","params":{"group_id":"spoon_welders"})"},
        {[](Analytics& a) { a.AnalyticsLevelUp(); }, "Logging a level up event.",
         R"("name":"level_up","params":{"level":5,"character":"mrspoon","hit_accuracy":3.14})"},
        {[](Analytics& a) { a.ResetAnalyticsData(); }, "Reset analytics data.", R"("kind":"reset")"},
    };
    startIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.lines.clear();
        c.fire(analytics());
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(records(c.record), 1u);
    }
    // Sending these events must not start the component up as a side effect.
    EXPECT_FALSE(analytics().isFirebaseInitialized);
}

// Line lengths vary with `i % 37`, so the cut made at the cap falls at different places within a
// line. The loop writes 82,839 characters in all; the check on the final size needs the cap to be
// reached, so a much larger cap needs a longer loop.
TEST_F(AnalyticsTest, LogCopyKeepsTheNewestWholeLinesWithinTheCap) {
    startIdle();
    Analytics& a = analytics();
    std::string previous;
    for (int i = 0; i < 3000; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(i % 37, '.');
        a.DebugLog(line);
        ASSERT_LE(a.logText.size(), static_cast<std::size_t>(Analytics::kMaxLogSize));
        // The newest line must follow the one before it unbroken. The second form allows for a
        // trim that leaves nothing but the newest line.
        ASSERT_TRUE(a.logText.ends_with(previous + line + "\n") || a.logText == line + "\n");
        // Only whole lines are kept: the copy starts where a line starts.
        ASSERT_EQ(a.logText.rfind("line ", 0), 0u);
        previous = line + "\n";
    }
    // The longest line here is 46 characters with its newline, so dropping no more old lines than
    // needed leaves a gap smaller than that. The 80 gives some slack while still catching a trim
    // that throws away too much.
    EXPECT_GT(a.logText.size(), static_cast<std::size_t>(Analytics::kMaxLogSize) - 80);
    // A float cannot hold INT_MAX exactly and rounds it to 2147483648, so the expected value goes
    // through the same cast to compare equal.
    EXPECT_EQ(a.scrollViewVector.y, static_cast<float>(INT_MAX));
    EXPECT_EQ(count("line 2999" + std::string(2999 % 37, '.')), 1u);

    // A line too long to keep goes as well; the cap still holds.
    a.DebugLog(std::string(Analytics::kMaxLogSize + 5, 'x'));
    EXPECT_LE(a.logText.size(), static_cast<std::size_t>(Analytics::kMaxLogSize));
}

TEST_F(AnalyticsTest, PushMessagesAreWrittenOut) {
    startIdle();
    initialise();
    engine::PushMessage full;
    full.from = "/topics/TestTopic";
    full.link = "https://example.org/news";
    full.notification = engine::PushNotificationContent{"Hello", "New levels", std::string("news")};
    full.data = {{"level", "11"}, {"reward", "coins"}};
    services->analytics.receiveMessage(full);
    // An empty message writes its headline and nothing else: no bare `from:`, `link:` or `data:`
    // label. Both messages are sent before the frame runs, so this also checks that they are
    // written in order of arrival.
    services->analytics.receiveMessage(engine::PushMessage{});
    frames(1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Received a new message", "title: Hello", "body: New levels",
                                                   "android channel_id: news", "from: /topics/TestTopic",
                                                   "link: https://example.org/news", "data:", "  level: 11",
                                                   "  reward: coins", "Received a new message"}));
}

TEST_F(AnalyticsTest, RequestCompletionsAreReportedByName) {
    startIdle();
    initialise();
    Analytics& a = analytics();
    struct Case {
        RequestOutcome outcome;
        // An error with a name is written as `Error.InvalidArgument: ` and its message; one with
        // an empty name is written as the message alone. The instance ID request has its own
        // wording and puts the message on the same line, without the name.
        std::vector<engine::ServiceError> errors;
        std::function<void()> fire;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {RequestOutcome::Completed, {}, [&] { a.Subscribe(); }, {"SubscribeAsync completed"}},
        {RequestOutcome::Cancelled, {}, [&] { a.Unsubscribe(); }, {"UnsubscribeAsync canceled."}},
        {RequestOutcome::Failed,
         {{"InvalidArgument", "the topic is not valid"}, {"", "the backend said no"}},
         [&] { a.DeleteToken(); },
         {"DeleteTokenAsync encounted an error.", "Error.InvalidArgument: the topic is not valid",
          "the backend said no"}},
        {RequestOutcome::Completed, {}, [&] { a.GetToken(); }, {"GetTokenAsync completed"}},
        {RequestOutcome::Cancelled, {}, [&] { a.DisplayAnalyticsInstanceId(); }, {"App instance ID fetch was canceled."}},
        {RequestOutcome::Failed,
         {{"Unavailable", "no network"}},
         [&] { a.DisplayAnalyticsInstanceId(); },
         {"Encounted an error fetching app instance ID no network"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        // The outcome has to be in place before the request is fired.
        services->analytics.setRequestOutcome(c.outcome, c.errors);
        log.lines.clear();
        c.fire();
        EXPECT_TRUE(log.lines.empty());  // completions come later, never inside the call
        frames(1);
        EXPECT_EQ(log.lines, c.lines);
    }

    // The last row left the outcome at Failed, so it is set back before the success path is tried.
    services->analytics.setRequestOutcome(RequestOutcome::Completed);
    log.lines.clear();
    a.DisplayAnalyticsInstanceId();
    frames(1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("App instance ID: ", 0), 0u);
    // The ID's value is not pinned, only its length of 32 characters after the label.
    EXPECT_EQ(log.lines[0].size(), std::string("App instance ID: ").size() + 32);

    log.lines.clear();
    // Both methods flip the same setting, which starts out on: the first call turns it off, the
    // second on again. No frame runs in between, as these lines are written inside the calls.
    a.ToggleTokenOnInit();
    a.Toggle_Token_On_Init();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Set TokenRegistrationOnInitEnabled to False",
                                                   "Set TokenRegistrationOnInitEnabled to True"}));
}

// The registration token identifies the device to the push backend: no line of
// the log, and nothing in the component's copy, ever holds it.
TEST_F(AnalyticsTest, NoTokenValueIsEverLogged) {
    // The log is not cleared after start-up, so the lines written when the first token arrived are
    // searched as well.
    startPrepared();
    analytics().GetToken();
    analytics().DeleteToken();
    analytics().GetToken();  // a fresh token after the delete
    frames(2);
    std::vector<std::string> tokens;
    for (int i = 0; i < 2; ++i) {
        // The test asks the service itself for the token, since it needs the plain text to search
        // for. The callback fills `tokens` during the next frame, and the delete and new request
        // after it let the second round look at the token that follows.
        services->analytics.fetchToken([&tokens](const engine::RequestResult&, const engine::RegistrationToken& t) {
            tokens.push_back(t.reveal());
        });
        frames(1);
        analytics().DeleteToken();
        analytics().GetToken();
        frames(1);
    }
    ASSERT_EQ(tokens.size(), 2u);
    for (const auto& token : tokens) {
        // An empty string is found at position 0 of any line, so an empty token would fail the
        // search below for the wrong reason.
        ASSERT_FALSE(token.empty());
        for (const auto& l : log.lines) EXPECT_EQ(l.find(token), std::string::npos) << l;
        EXPECT_EQ(analytics().logText.find(token), std::string::npos);
    }
    // Shows that the token paths really ran and logged their completions; without that, finding no
    // token in the log would prove nothing.
    EXPECT_GE(count("GetTokenAsync completed"), 3u);
    EXPECT_GE(count("Received Registration Token"), 2u);
}

TEST_F(AnalyticsTest, DestroyedComponentHearsNoMoreMessages) {
    startIdle();
    initialise();
    // Destroys the object that holds the component. The frame after it lets the removal take
    // effect before a message is sent, and both handler lists must then be empty, since a handler
    // left behind would call into a destroyed component.
    rt->destroy(find("Persistent/AdManager"));
    frames(1);
    services->analytics.receiveMessage(engine::PushMessage{});
    frames(1);
    EXPECT_EQ(count("Received a new message"), 0u);
    EXPECT_EQ(services->analytics.messageReceived.size(), 0u);
    EXPECT_EQ(services->analytics.tokenReceived.size(), 0u);
}

}  // namespace
