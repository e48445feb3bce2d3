// A list of handlers that a platform service calls when something happens to it
// (an ad loaded, a token arrived, a prize was claimed). Handlers are attached and
// detached by id, so a behaviour can detach exactly what it attached when it is
// disabled or destroyed.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace engine {

template <typename... Args>
class NotificationList {
public:
    using Handler = std::function<void(Args...)>;

    // The name only appears in the error line written when a handler throws.
    explicit NotificationList(std::string name = "notification") : name_(std::move(name)) {}

    NotificationList(const NotificationList&) = delete;
    NotificationList& operator=(const NotificationList&) = delete;

    // Returns the id to detach the handler with. An empty handler is not attached
    // and gets id 0, which detaches nothing.
    int add(Handler handler) {
        if (!handler) return 0;
        int id = nextId_++;
        handlers_.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }

    // True when a handler with this id was attached.
    bool remove(int id) {
        return std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; }) > 0;
    }

    void clear() { handlers_.clear(); }
    std::size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }

    // Calls every handler in the order attached. A handler may attach or detach
    // handlers while it runs: one attached now waits for the next raise, one
    // detached now is not called any more. A handler that throws is logged and
    // the others still run, so one broken listener cannot swallow a reward
    // meant for another.
    void raise(Args... args) {
        const auto snapshot = handlers_;
        for (const Entry& entry : snapshot) {
            if (!attached(entry.id)) continue;
            try {
                (*entry.handler)(args...);
            } catch (const std::exception& e) {
                log::error(name_ + " handler failed: " + e.what());
            } catch (...) {
                log::error(name_ + " handler failed with an unknown error");
            }
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
    };

    bool attached(int id) const {
        for (const Entry& e : handlers_)
            if (e.id == id) return true;
        return false;
    }

    std::string name_;
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace engine
