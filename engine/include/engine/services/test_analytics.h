// The test analytics sink: records every event and setting the game sends as
// one JSON object a line, in a file of the data folder (analytics.jsonl), and
// answers the messaging requests as the script decides. Like the test ad
// network it owns no clock: advance() moves its time since boot, and
// completions wait for deliverNotifications().
//
// Line shape: {"t": <seconds since boot>, "wall": "<UTC ISO 8601>", "kind": ...}
// with "kind" one of event, collection, user_property, user_id,
// session_timeout, reset, app_instance_id, dependency_check, subscribe,
// unsubscribe, token, token_auto_registration, permission_request,
// message_received. A registration token is recorded as issued, fetched or
// deleted, never by its value.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/services/analytics_service.h"

namespace engine {

namespace files {
class OutFile;
}

class TestAnalytics final : public AnalyticsService {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // An empty path keeps the lines in memory only. The seed makes the app
    // instance id repeatable for a seeded run; tokens never depend on it.
    explicit TestAnalytics(std::filesystem::path file = {}, std::uint64_t seed = 0);
    ~TestAnalytics() override;

    // AnalyticsService
    void checkDependencies(DependencyCompletion done) override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters = {}) override;
    void setUserProperty(const std::string& name, const std::string& value) override;
    void setUserId(const std::string& userId) override;
    void setSessionTimeout(std::chrono::milliseconds timeout) override;
    void resetData() override;
    void fetchAppInstanceId(InstanceIdCompletion done) override;

    void subscribeTopic(const std::string& topic, RequestCompletion done) override;
    void unsubscribeTopic(const std::string& topic, RequestCompletion done) override;
    void fetchToken(TokenCompletion done) override;
    void deleteToken(RequestCompletion done) override;
    bool tokenAutoRegistration() const override { return autoRegistration_; }
    void setTokenAutoRegistration(bool enabled) override;
    void requestNotificationPermission(RequestCompletion done) override;

    void advance(double deviceSeconds) override;
    void deliverNotifications() override;

    // --- Script controls.
    // Outcome of every later dependency check (default: available).
    void setDependencyStatus(DependencyStatus status) { dependencyStatus_ = status; }
    DependencyStatus dependencyStatus() const { return dependencyStatus_; }
    // Outcome of every later asynchronous request (messaging, app instance
    // id) until changed; a failure without errors gets one generic error.
    void setRequestOutcome(RequestOutcome outcome, std::vector<ServiceError> errors = {});
    // An incoming push message, handed to the handlers at the next delivery.
    void receiveMessage(PushMessage message);
    void setWallClock(WallClock clock) { wallClock_ = std::move(clock); }

    // --- What was recorded.
    // Every line recorded this run, also those a broken file could not take.
    const std::vector<std::string>& lines() const { return lines_; }
    const std::filesystem::path& file() const { return file_; }
    bool hasToken() const { return !token_.empty(); }
    double secondsSinceBoot() const { return now_; }

private:
    // One recorded line's own fields, made where the JSON library is known.
    struct Entry;
    void record(Entry entry);
    void write(const std::string& line);
    RequestResult nextResult() const;
    void ensureToken();
    void issueToken();
    void messagingRequest(const char* kind, const std::string& topic, RequestCompletion done);
    void queue(std::function<void()> notify);

    std::filesystem::path file_;
    std::unique_ptr<files::OutFile> out_;  // opened at the first line
    bool writeFailed_ = false;

    WallClock wallClock_;
    double now_ = 0.0;
    std::deque<std::function<void()>> queue_;
    std::vector<std::string> lines_;

    DependencyStatus dependencyStatus_ = DependencyStatus::Available;
    RequestOutcome outcome_ = RequestOutcome::Completed;
    std::vector<ServiceError> errors_;

    bool autoRegistration_ = true;
    RegistrationToken token_;
    std::mt19937_64 idRandom_;
    std::string appInstanceId_;
};

}  // namespace engine
