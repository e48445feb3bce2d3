// The analytics service with push messaging, as the game sees it. The test
// analytics sink implements it today; a platform adapter implements the same
// interface later.
//
// Threading: every call is made, and every completion and handler is invoked,
// on the main thread, from deliverNotifications() at the frame loop's service
// step. A completion is never invoked from inside the call that started it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/services/notification_list.h"

namespace engine {

// Event and parameter names the service predefines. The game's own events
// use their own names beside these.
namespace analytics_names {
inline constexpr std::string_view kEventLogin = "login";
inline constexpr std::string_view kEventLevelUp = "level_up";
inline constexpr std::string_view kEventPostScore = "post_score";
inline constexpr std::string_view kEventJoinGroup = "join_group";
inline constexpr std::string_view kParamLevel = "level";
inline constexpr std::string_view kParamScore = "score";
inline constexpr std::string_view kParamGroupId = "group_id";
inline constexpr std::string_view kParamCharacter = "character";
inline constexpr std::string_view kPropertySignUpMethod = "sign_up_method";
}  // namespace analytics_names

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

// "available", "unavailable_other", ...: for log lines and records.
std::string_view dependencyStatusName(DependencyStatus status);

using AnalyticsValue = std::variant<std::string, std::int64_t, double>;

struct AnalyticsParameter {
    std::string name;
    AnalyticsValue value;
};

// Outcome of an asynchronous request.
enum class RequestOutcome { Completed, Failed, Cancelled };

std::string_view requestOutcomeName(RequestOutcome outcome);

struct ServiceError {
    std::string codeName;  // empty when the error carries no code
    std::string description;
};

struct RequestResult {
    RequestOutcome outcome = RequestOutcome::Completed;
    std::vector<ServiceError> errors;  // filled when failed
};

// A push registration token. It identifies the device to the push backend, so
// it must never reach a log or a record: there is deliberately no conversion to
// text, and reading it takes an explicit reveal().
class RegistrationToken {
public:
    RegistrationToken() = default;
    explicit RegistrationToken(std::string value) : value_(std::move(value)) {}

    bool empty() const { return value_.empty(); }
    const std::string& reveal() const { return value_; }

private:
    std::string value_;
};

struct PushNotificationContent {
    std::string title;
    std::string body;
    std::optional<std::string> androidChannelId;  // set when Android settings came along
};

struct PushMessage {
    std::string from;
    std::string link;
    std::optional<PushNotificationContent> notification;
    std::map<std::string, std::string> data;
};

using DependencyCompletion = std::function<void(DependencyStatus)>;
using RequestCompletion = std::function<void(const RequestResult&)>;
using InstanceIdCompletion = std::function<void(const RequestResult&, const std::string& instanceId)>;
using TokenCompletion = std::function<void(const RequestResult&, const RegistrationToken& token)>;

class AnalyticsService {
public:
    AnalyticsService() = default;
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;
    virtual ~AnalyticsService() = default;

    // --- Start-up: check (and fix where possible) what the service needs on
    // the device; the completion says whether it can be used.
    virtual void checkDependencies(DependencyCompletion done) = 0;

    // --- Analytics.
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters = {}) = 0;
    virtual void setUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    virtual void setSessionTimeout(std::chrono::milliseconds timeout) = 0;
    virtual void resetData() = 0;
    virtual void fetchAppInstanceId(InstanceIdCompletion done) = 0;

    // --- Push messaging.
    virtual void subscribeTopic(const std::string& topic, RequestCompletion done) = 0;
    virtual void unsubscribeTopic(const std::string& topic, RequestCompletion done) = 0;
    virtual void fetchToken(TokenCompletion done) = 0;
    virtual void deleteToken(RequestCompletion done) = 0;
    virtual bool tokenAutoRegistration() const = 0;
    virtual void setTokenAutoRegistration(bool enabled) = 0;
    virtual void requestNotificationPermission(RequestCompletion done) = 0;

    // --- Frame loop hooks (see ad_service.h).
    virtual void advance(double deviceSeconds) { (void)deviceSeconds; }
    virtual void deliverNotifications() = 0;

    NotificationList<const PushMessage&> messageReceived{"push message received"};
    NotificationList<const RegistrationToken&> tokenReceived{"registration token received"};
};

}  // namespace engine
