/*
 * Plays an analytics and push messaging backend locally: calls become JSON lines kept in memory
 * and, when a path is given, appended to a file. A request settles its result from the scripted
 * outcome at the time of the call, records it and queues its completion. Queued work runs only in
 * deliverNotifications(), in the order it was queued, so callers hear back after their call has
 * returned. The clock behind each line's "t" moves through advance(), apart from the wall time.
 */
#include "engine/services/test_analytics.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/file_io.h"
#include "engine/log.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

std::string isoUtc(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
    long long secs = ms / 1000;
    long long milli = ms % 1000;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder and a
    // second must be borrowed. At -1 ms, secs 0 and milli -1 become -1 and 999:
    // 1969-12-31T23:59:59.999Z.
    if (milli < 0) {
        milli += 1000;
        secs -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03lldZ", date, milli);
    return out;
}

// Topic names the push backend accepts.
bool validTopic(const std::string& topic) {
    if (topic.empty()) return false;
    for (char c : topic) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.' || c == '~' || c == '%';
        if (!ok) return false;
    }
    return true;
}

// A completion that throws must not take the rest of the delivery with it.
template <typename F>
void guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error(std::string("analytics: a request completion failed: ") + e.what());
    } catch (...) {
        log::error("analytics: a request completion failed with an unknown error");
    }
}

}  // namespace

// The file is not opened here but by write(), at the first record.
TestAnalytics::TestAnalytics(std::filesystem::path file, std::uint64_t seed)
    : file_(std::move(file)), idRandom_(seed) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) appInstanceId_ += kHex[idRandom_() % 16];
}

TestAnalytics::~TestAnalytics() = default;  // here, where OutFile is whole

// --- Recording

struct TestAnalytics::Entry : Json {
    using Json::Json;
};

// The stamp goes in first and ordered_json keeps insertion order, so a line opens with "t" and
// "wall", then the entry's own keys. An entry key with either name would overwrite the stamp. The
// line is stored in memory before write() runs, so a disk failure does not lose it there.
void TestAnalytics::record(Entry entry) {
    Json line;
    line["t"] = std::round(now_ * 1000.0) / 1000.0;
    line["wall"] = isoUtc(wallClock_ ? wallClock_() : std::chrono::system_clock::now());
    for (auto& [key, value] : entry.items()) line[key] = std::move(value);
    // Replace rather than throw on text that is not UTF-8: a bad byte in an
    // event name must not cost the line or the game.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    lines_.push_back(text);
    write(text);
}

void TestAnalytics::write(const std::string& line) {
    // The first failure sets writeFailed_, which turns later calls away here: one error is logged,
    // not one per record.
    if (file_.empty() || writeFailed_) return;
    auto fail = [this](const char* what, const std::string& why) {
        writeFailed_ = true;
        log::error("analytics: " + std::string(what) + " " + file_.string() + " (" + why +
                   "); analytics records stay in memory only");
    };
    std::string why;
    if (!out_) {
        std::error_code ec;
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
        // out_ stays set even when open fails; writeFailed_ is what keeps later lines away from
        // the unopened file.
        out_ = std::make_unique<files::OutFile>();
        if (!out_->open(file_, files::OutFile::Mode::Append, why)) return fail("cannot open", why);
    }
    // One write a line, so a crash keeps everything recorded before it.
    if (!out_->write(line + "\n", why)) fail("cannot write to", why);
}

void TestAnalytics::queue(std::function<void()> notify) { queue_.push_back(std::move(notify)); }

// Reading the script does not use it up: the same outcome answers request after request until
// setRequestOutcome() changes it. A Failed result carries at least one error, a placeholder if
// none was scripted; other outcomes carry none.
RequestResult TestAnalytics::nextResult() const {
    RequestResult result;
    result.outcome = outcome_;
    if (outcome_ == RequestOutcome::Failed)
        result.errors = errors_.empty() ? std::vector<ServiceError>{{"Unknown", "scripted test failure"}} : errors_;
    return result;
}

void TestAnalytics::setRequestOutcome(RequestOutcome outcome, std::vector<ServiceError> errors) {
    outcome_ = outcome;
    errors_ = std::move(errors);
}

// --- Analytics

void TestAnalytics::checkDependencies(DependencyCompletion done) {
    // Copied now, so the record and the completion agree even if the status changes before
    // delivery.
    const DependencyStatus status = dependencyStatus_;
    record({{"kind", "dependency_check"}, {"status", dependencyStatusName(status)}});
    queue([done = std::move(done), status] {
        if (done) guarded([&] { done(status); });
    });
}

void TestAnalytics::setCollectionEnabled(bool enabled) { record({{"kind", "collection"}, {"enabled", enabled}}); }

void TestAnalytics::logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    if (name.empty()) {
        log::error("analytics: an event without a name was not recorded");
        return;
    }
    Json params = Json::object();
    for (const AnalyticsParameter& p : parameters) {
        if (p.name.empty()) {
            log::error("analytics: event '" + name + "' has a parameter without a name; it was left out");
            continue;
        }
        // Assigning to an existing key replaces its value but keeps its first position in the
        // line.
        if (params.contains(p.name))
            log::warning("analytics: event '" + name + "' names parameter '" + p.name + "' twice; the last one is kept");
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    }
    record({{"kind", "event"}, {"name", name}, {"params", std::move(params)}});
}

void TestAnalytics::setUserProperty(const std::string& name, const std::string& value) {
    if (name.empty()) {
        log::error("analytics: a user property without a name was not recorded");
        return;
    }
    record({{"kind", "user_property"}, {"name", name}, {"value", value}});
}

void TestAnalytics::setUserId(const std::string& userId) { record({{"kind", "user_id"}, {"value", userId}}); }

void TestAnalytics::setSessionTimeout(std::chrono::milliseconds timeout) {
    if (timeout.count() < 0) {
        log::error("analytics: a negative session timeout was ignored");
        return;
    }
    record({{"kind", "session_timeout"}, {"seconds", static_cast<double>(timeout.count()) / 1000.0}});
}

void TestAnalytics::resetData() {
    // A reset forgets the installation, so it comes back under a new id.
    static constexpr char kHex[] = "0123456789abcdef";
    // The loop below appends, so the old id must go first. The generator carries on from where it
    // was, and the messaging token is left alone.
    appInstanceId_.clear();
    for (int i = 0; i < 32; ++i) appInstanceId_ += kHex[idRandom_() % 16];
    record({{"kind", "reset"}});
}

void TestAnalytics::fetchAppInstanceId(InstanceIdCompletion done) {
    RequestResult result = nextResult();
    record({{"kind", "app_instance_id"}, {"outcome", requestOutcomeName(result.outcome)}});
    // Fixed at the call: a resetData() before delivery does not change the id this completion
    // gets. It is empty unless the request completed.
    std::string id = result.outcome == RequestOutcome::Completed ? appInstanceId_ : std::string();
    queue([done = std::move(done), result = std::move(result), id = std::move(id)] {
        if (done) guarded([&] { done(result, id); });
    });
}

// --- Messaging

void TestAnalytics::issueToken() {
    // Drawn from the system's entropy, not the seeded generator: the token is
    // meant to be unguessable, and it never reaches any output a seed would
    // have to reproduce.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::random_device entropy;
    std::string value;
    // The alphabet holds 64 characters, and 64 divides the 2^32 values of a 32-bit draw, so the
    // remainder favours none of them.
    for (int i = 0; i < 64; ++i) value += kAlphabet[entropy() % 64];
    token_ = RegistrationToken(std::move(value));
    record({{"kind", "token"}, {"action", "issued"}});
    // The token is copied, so a deleteToken() before delivery does not change what listeners
    // receive.
    queue([this, token = token_] { tokenReceived.raise(token); });
}

void TestAnalytics::ensureToken() {
    if (autoRegistration_ && token_.empty()) issueToken();
}

void TestAnalytics::messagingRequest(const char* kind, const std::string& topic, RequestCompletion done) {
    // Before the request is recorded, so a token issued here has its record and its notification
    // ahead of the request's own. An invalid topic still causes one to be issued.
    ensureToken();
    RequestResult result = nextResult();
    // A bad name fails whatever outcome was scripted, and its error replaces the scripted ones.
    if (!validTopic(topic)) {
        result.outcome = RequestOutcome::Failed;
        result.errors = {{"InvalidArgument", "'" + topic + "' is not a valid topic name"}};
    }
    record({{"kind", kind}, {"topic", topic}, {"outcome", requestOutcomeName(result.outcome)}});
    queue([done = std::move(done), result = std::move(result)] {
        if (done) guarded([&] { done(result); });
    });
}

void TestAnalytics::subscribeTopic(const std::string& topic, RequestCompletion done) {
    messagingRequest("subscribe", topic, std::move(done));
}

void TestAnalytics::unsubscribeTopic(const std::string& topic, RequestCompletion done) {
    messagingRequest("unsubscribe", topic, std::move(done));
}

void TestAnalytics::fetchToken(TokenCompletion done) {
    RequestResult result = nextResult();
    const bool ok = result.outcome == RequestOutcome::Completed;
    // An explicit fetch issues a token even with automatic registration off. issueToken() queues
    // its notification first, so tokenReceived is raised before this completion runs.
    if (ok && token_.empty()) issueToken();
    record({{"kind", "token"}, {"action", "fetch"}, {"outcome", requestOutcomeName(result.outcome)}});
    queue([done = std::move(done), result = std::move(result), token = ok ? token_ : RegistrationToken()] {
        if (done) guarded([&] { done(result, token); });
    });
}

void TestAnalytics::deleteToken(RequestCompletion done) {
    RequestResult result = nextResult();
    // Takes effect at the call, not at delivery. No new token is made here; the next ensureToken()
    // or completed fetch issues one.
    if (result.outcome == RequestOutcome::Completed) token_ = RegistrationToken();
    record({{"kind", "token"}, {"action", "delete"}, {"outcome", requestOutcomeName(result.outcome)}});
    queue([done = std::move(done), result = std::move(result)] {
        if (done) guarded([&] { done(result); });
    });
}

void TestAnalytics::setTokenAutoRegistration(bool enabled) {
    autoRegistration_ = enabled;
    record({{"kind", "token_auto_registration"}, {"enabled", enabled}});
    // Switching on issues a missing token at once; switching off keeps the one already held.
    ensureToken();
}

void TestAnalytics::requestNotificationPermission(RequestCompletion done) {
    ensureToken();
    RequestResult result = nextResult();
    record({{"kind", "permission_request"}, {"outcome", requestOutcomeName(result.outcome)}});
    queue([done = std::move(done), result = std::move(result)] {
        if (done) guarded([&] { done(result); });
    });
}

void TestAnalytics::receiveMessage(PushMessage message) {
    // Recorded before the next statement moves the message away. Only the sender and the presence
    // of a notification are written.
    record({{"kind", "message_received"}, {"from", message.from}, {"notification", message.notification.has_value()}});
    queue([this, message = std::move(message)] { messageReceived.raise(message); });
}

// --- Time

void TestAnalytics::advance(double deviceSeconds) {
    // Zero is accepted. A NaN or infinite step would spoil now_ for good, and a negative one would
    // send "t" backwards.
    if (!std::isfinite(deviceSeconds) || deviceSeconds < 0) {
        log::error("analytics: ignored a device time step of " + std::to_string(deviceSeconds) + " s");
        return;
    }
    now_ += deviceSeconds;
}

void TestAnalytics::deliverNotifications() {
    if (queue_.empty()) return;  // most frames: no batch to make
    // Callbacks may queue more work, which would invalidate the loop's iterators if it ran over
    // queue_ itself. With the swap, a completion that calls fetchToken() gets its answer at the
    // next delivery, and one call cannot run forever.
    std::deque<std::function<void()>> batch;
    batch.swap(queue_);
    for (auto& notify : batch) notify();
}

}  // namespace engine
