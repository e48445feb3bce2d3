/*
 * Drives an in-memory analytics and messaging double and checks what it records, what it reports
 * and when it calls back. Each call adds JSON lines that can be read from memory and, when a path
 * is given, from a file. Results of requests are queued instead, and reach callbacks and handlers
 * when the test calls deliverNotifications. Time, wall clock, request outcome and id seed are set
 * by the test, so most expectations are exact values.
 */
#include "engine/services/test_analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Collects log output for as long as it lives. The sink holds a pointer to this object, so it must
// not be copied or moved. Tests declare it before the TestAnalytics, so it also hears what
// construction logs and is destroyed after it.
struct LogCapture {
    LogCapture() {
        id = log::addSink([this](LogLevel level, std::string_view text) {
            all += std::string(text) + "\n";
            if (level == LogLevel::Error) errors.emplace_back(text);
        });
    }
    // Without this the log would keep calling a lambda whose object is gone.
    ~LogCapture() { log::removeSink(id); }
    int id;
    std::string all;
    std::vector<std::string> errors;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this suite do not share files.
        dir = fs::temp_directory_path() /
              ("svc_analytics_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears leftovers of a run that ended before TearDown. The folder is not created here, so
        // a sink given a path below it has to make the folders itself.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Parses one JSON value per line. A missing file gives an empty list, while a malformed or
    // blank line makes json::parse throw and fails the test.
    std::vector<json> readFile(const fs::path& file) {
        std::vector<json> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }

    fs::path dir;
};

TEST_F(AnalyticsTest, EventLineCarriesTimeWallKindNameAndTypedParams) {
    // Neither folder exists yet, so finding two lines later also shows that the sink creates
    // nested parents.
    const fs::path file = dir / "data" / "analytics.jsonl";
    TestAnalytics sink(file);
    // 2024-03-05T07:08:09.250Z
    sink.setWallClock([] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1709622489250)); });
    sink.advance(1.5);
    // One parameter per supported type. The value 3.0 is the telling one: written as a bare 3 it
    // would parse back as an integer.
    sink.logEvent("ad_impression", {{"ad_source", std::string("TestNetwork")},
                                    {"count", std::int64_t{7}},
                                    {"value", 0.02},
                                    {"whole", 3.0}});
    sink.advance(0.25);
    sink.logEvent("Level1Start");

    // The sink is still open here, so each line must have reached the file by the time logEvent
    // returned.
    auto lines = readFile(file);
    ASSERT_EQ(lines.size(), 2u);
    const json& e = lines[0];
    EXPECT_DOUBLE_EQ(e["t"].get<double>(), 1.5);
    EXPECT_EQ(e["wall"], "2024-03-05T07:08:09.250Z");
    EXPECT_EQ(e["kind"], "event");
    EXPECT_EQ(e["name"], "ad_impression");
    EXPECT_EQ(e["params"]["ad_source"], "TestNetwork");
    EXPECT_TRUE(e["params"]["count"].is_number_integer());
    EXPECT_EQ(e["params"]["count"], 7);
    EXPECT_TRUE(e["params"]["value"].is_number_float());
    EXPECT_DOUBLE_EQ(e["params"]["value"].get<double>(), 0.02);
    EXPECT_TRUE(e["params"]["whole"].is_number_float()) << "a double stays a double on the way back";
    // The clock adds up: 1.5 + 0.25 = 1.75.
    EXPECT_DOUBLE_EQ(lines[1]["t"].get<double>(), 1.75);
    EXPECT_TRUE(lines[1]["params"].is_object() && lines[1]["params"].empty());
    EXPECT_EQ(sink.lines().size(), 2u);
    // The first key is the time, as a reader of the raw file expects.
    EXPECT_EQ(sink.lines()[0].rfind("{\"t\":", 0), 0u);
}

TEST_F(AnalyticsTest, SettingsAndMessagingAreRecordedWithTheirOwnKinds) {
    TestAnalytics sink(dir / "analytics.jsonl");
    sink.setCollectionEnabled(true);
    sink.setUserProperty(std::string(analytics_names::kPropertySignUpMethod), "Google");
    sink.setUserId("device-1");
    sink.setSessionTimeout(std::chrono::minutes(30));
    sink.subscribeTopic("TestTopic", {});
    sink.requestNotificationPermission({});
    sink.unsubscribeTopic("TestTopic", {});
    // Nothing is delivered in this test, so the records below must be written by the calls
    // themselves. Eight calls give nine records, the extra one being the token.
    sink.resetData();

    std::vector<std::string> kinds;
    for (const json& j : readFile(dir / "analytics.jsonl")) {
        kinds.push_back(j["kind"]);
        EXPECT_TRUE(j.contains("t") && j.contains("wall"));
        if (j["kind"] == "user_property") {
            EXPECT_EQ(j["value"], "Google");
        }
        if (j["kind"] == "user_id") {
            EXPECT_EQ(j["value"], "device-1");
        }
        // Durations are stored in seconds: 30 minutes * 60 = 1800.
        if (j["kind"] == "session_timeout") {
            EXPECT_DOUBLE_EQ(j["seconds"].get<double>(), 1800.0);
        }
        if (j["kind"] == "subscribe") {
            EXPECT_EQ(j["topic"], "TestTopic");
        }
        if (j["kind"] == "permission_request") {
            EXPECT_EQ(j["outcome"], "completed");
        }
    }
    // The first messaging request issues the token (auto-registration is on).
    EXPECT_EQ(kinds, (std::vector<std::string>{"collection", "user_property", "user_id", "session_timeout", "token",
                                               "subscribe", "permission_request", "unsubscribe", "reset"}));
}

TEST_F(AnalyticsTest, DependencyCheckCompletesAtTheNextDelivery) {
    TestAnalytics sink;
    std::vector<DependencyStatus> got;
    sink.checkDependencies([&](DependencyStatus s) { got.push_back(s); });
    EXPECT_TRUE(got.empty()) << "never inside the call";
    sink.deliverNotifications();
    // Changed only after the first delivery, so the first check reports the default Available and
    // the second this value.
    sink.setDependencyStatus(DependencyStatus::UnavailableOther);
    sink.checkDependencies([&](DependencyStatus s) { got.push_back(s); });
    sink.deliverNotifications();
    EXPECT_EQ(got, (std::vector<DependencyStatus>{DependencyStatus::Available, DependencyStatus::UnavailableOther}));
    EXPECT_EQ(json::parse(sink.lines().back())["status"], "unavailable_other");
}

// Five requests are queued under different outcomes and delivered together, so each must keep the
// outcome that was set when it was made, and results must arrive in request order.
TEST_F(AnalyticsTest, MessagingCompletionsFollowTheScriptedOutcome) {
    TestAnalytics sink;
    std::vector<RequestResult> got;
    auto keep = [&](const RequestResult& r) { got.push_back(r); };

    sink.subscribeTopic("TestTopic", keep);
    sink.setRequestOutcome(RequestOutcome::Failed, {{"Unavailable", "service down"}, {"", "no code"}});
    sink.unsubscribeTopic("TestTopic", keep);
    sink.setRequestOutcome(RequestOutcome::Cancelled);
    sink.deleteToken(keep);
    // No errors are given, and the two from the earlier Failed setting must not come back: the
    // result holds exactly one.
    sink.setRequestOutcome(RequestOutcome::Failed);
    sink.requestNotificationPermission(keep);
    // Back to Completed, so the failure of the next request can only come from its topic name.
    sink.setRequestOutcome(RequestOutcome::Completed);
    sink.subscribeTopic("bad topic!", keep);
    EXPECT_TRUE(got.empty());
    sink.deliverNotifications();

    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].outcome, RequestOutcome::Completed);
    EXPECT_TRUE(got[0].errors.empty());
    EXPECT_EQ(got[1].outcome, RequestOutcome::Failed);
    ASSERT_EQ(got[1].errors.size(), 2u);
    EXPECT_EQ(got[1].errors[0].codeName, "Unavailable");
    EXPECT_EQ(got[1].errors[1].codeName, "");
    EXPECT_EQ(got[1].errors[1].description, "no code");
    EXPECT_EQ(got[2].outcome, RequestOutcome::Cancelled);
    EXPECT_EQ(got[3].outcome, RequestOutcome::Failed);
    EXPECT_EQ(got[3].errors.size(), 1u) << "a failure always names at least one error";
    EXPECT_EQ(got[4].outcome, RequestOutcome::Failed) << "a bad topic name is an error, not a success";
    EXPECT_EQ(got[4].errors[0].codeName, "InvalidArgument");
    EXPECT_TRUE(sink.hasToken()) << "a cancelled delete keeps the token";
}

TEST_F(AnalyticsTest, TokenReachesHandlersButNeverTheLogOrTheFile) {
    // Declared ahead of the sink so that no log line about the token is missed.
    LogCapture logs;
    const fs::path file = dir / "analytics.jsonl";
    TestAnalytics sink(file);
    std::string received;
    std::string fetched;
    // Added before the first request, because that request issues the token.
    sink.tokenReceived.add([&](const RegistrationToken& t) { received = t.reveal(); });
    sink.subscribeTopic("TestTopic", {});
    sink.fetchToken([&](const RequestResult& r, const RegistrationToken& t) {
        EXPECT_EQ(r.outcome, RequestOutcome::Completed);
        fetched = t.reveal();
    });
    sink.deliverNotifications();

    ASSERT_EQ(received.size(), 64u);
    EXPECT_EQ(fetched, received) << "the fetch returns the token already issued";
    EXPECT_EQ(logs.all.find(received), std::string::npos);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find(received), std::string::npos);
    // Shows that the issue was recorded, so the missing token above is not just the result of an
    // empty file.
    EXPECT_NE(content.find("\"action\":\"issued\""), std::string::npos);

    // A deleted token is replaced by a fresh one, not the old one again.
    const std::string old = received;
    // Deletion takes effect in the call, before delivery; only the callback would have to wait.
    sink.deleteToken({});
    EXPECT_FALSE(sink.hasToken());
    sink.fetchToken([&](const RequestResult&, const RegistrationToken& t) { fetched = t.reveal(); });
    sink.deliverNotifications();
    EXPECT_EQ(fetched.size(), 64u);
    EXPECT_NE(fetched, old);
    EXPECT_EQ(received, fetched) << "the new token is announced too";
}

TEST_F(AnalyticsTest, AutoRegistrationOffIssuesNoTokenUntilAsked) {
    TestAnalytics sink;
    int tokens = 0;
    sink.tokenReceived.add([&](const RegistrationToken&) { ++tokens; });
    sink.setTokenAutoRegistration(false);
    sink.subscribeTopic("TestTopic", {});
    sink.deliverNotifications();
    EXPECT_EQ(tokens, 0);
    EXPECT_FALSE(sink.tokenAutoRegistration());
    // Turning registration back on is enough: without another request, the next delivery announces
    // one token.
    sink.setTokenAutoRegistration(true);
    sink.deliverNotifications();
    EXPECT_EQ(tokens, 1);
}

TEST_F(AnalyticsTest, UnwritableFileGivesOneErrorLineAndKeepsRecordsInMemory) {
    fs::create_directories(dir);
    // A regular file stands where the folder should be, so the folder cannot be created. The
    // temporary stream closes at the end of this statement, before the sink tries the path.
    std::ofstream(dir / "not_a_folder") << "x";
    LogCapture logs;
    TestAnalytics sink(dir / "not_a_folder" / "analytics.jsonl");
    sink.logEvent("one");
    sink.logEvent("two");
    sink.setUserId("u");
    // Three records but one error: the failure is reported once, not per write. The assertion also
    // guards the errors[0] access below.
    ASSERT_EQ(logs.errors.size(), 1u);
    EXPECT_NE(logs.errors[0].find("not_a_folder/analytics.jsonl"), std::string::npos);
    EXPECT_EQ(sink.lines().size(), 3u);
}

TEST_F(AnalyticsTest, BadEventInputIsReportedAndTheRestKept) {
    LogCapture logs;
    TestAnalytics sink;
    sink.logEvent("");
    // Bytes 0xff and 0xfe are never valid UTF-8, and json::parse rejects them, so the stored line
    // must hold something else in their place. The parameter with the empty key is dropped and
    // "ok" stays, leaving one of two.
    sink.logEvent("bad\xff", {{"", std::int64_t{1}}, {"ok", std::string("v\xfe")}});
    ASSERT_EQ(sink.lines().size(), 1u);
    json j = json::parse(sink.lines()[0]);
    EXPECT_TRUE(j["params"].contains("ok"));
    EXPECT_EQ(j["params"].size(), 1u);
    EXPECT_EQ(logs.errors.size(), 2u);
}

TEST_F(AnalyticsTest, AppInstanceIdIsRepeatableForASeedAndRenewedByReset) {
    // Delivers before returning, because the callback writes to the local id by reference and must
    // not run after it is gone.
    auto fetch = [](TestAnalytics& sink) {
        std::string id;
        sink.fetchAppInstanceId([&](const RequestResult&, const std::string& v) { id = v; });
        sink.deliverNotifications();
        return id;
    };
    // Same seed and no file for both, so their first ids must match.
    TestAnalytics a({}, 42), b({}, 42);
    const std::string first = fetch(a);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first, fetch(b));
    a.resetData();
    EXPECT_NE(fetch(a), first);
    a.setRequestOutcome(RequestOutcome::Cancelled);
    EXPECT_EQ(fetch(a), "");
}

TEST_F(AnalyticsTest, PushMessageReachesHandlersAtDelivery) {
    TestAnalytics sink;
    std::vector<std::string> from;
    sink.messageReceived.add([&](const PushMessage& m) { from.push_back(m.from); });
    PushMessage m;
    m.from = "/topics/TestTopic";
    m.notification = PushNotificationContent{"Hi", "Body", std::string("general")};
    // Only queues the message; the handler runs at the delivery below.
    sink.receiveMessage(m);
    EXPECT_TRUE(from.empty());
    sink.deliverNotifications();
    EXPECT_EQ(from, std::vector<std::string>{"/topics/TestTopic"});
    EXPECT_EQ(json::parse(sink.lines().back())["kind"], "message_received");
}

// No wall clock is set here, so the exact time is unknown and only its shape is checked. It needs
// no folder, hence no fixture.
TEST(AnalyticsWallTest, WallTimeIsUtcIso8601) {
    TestAnalytics sink;
    sink.logEvent("e");
    const std::string wall = json::parse(sink.lines()[0])["wall"];
    // YYYY-MM-DDTHH:MM:SS.mmmZ
    const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    ASSERT_EQ(wall.size(), shape.size()) << wall;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A 'd' stands for any digit; every other character, including T and Z, must match
        // exactly.
        if (shape[i] == 'd') {
            EXPECT_TRUE(wall[i] >= '0' && wall[i] <= '9') << wall;
        } else {
            EXPECT_EQ(wall[i], shape[i]) << wall;
        }
    }
}

}  // namespace
}  // namespace engine
