/*
 * Writes a running time of day into the Text on the same object. startAt keeps a starting moment
 * and the real time at which it was set; refresh adds the whole seconds passed since then and goes
 * on only when that count has changed. onEnable starts from the system clock unless a start was
 * already set.
 */
#include "engine/render/clock_text.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"

namespace engine {

ENGINE_REGISTER(ClockText, Behaviour) {
    c.field("format", &ClockText::format);
    c.field("utc", &ClockText::utc);
}

std::string ClockText::textFor(std::time_t moment) const {
    std::tm parts{};
    if (!(utc ? gmtime_r(&moment, &parts) : localtime_r(&moment, &parts))) return {};
    char buffer[128];
    // strftime returns 0 when the result does not fit the buffer, so an overlong format gives an
    // empty string.
    std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &parts);
    return std::string(buffer, n);
}

void ClockText::startAt(std::time_t moment) {
    started_ = true;
    start_ = moment;
    since_ = Runtime::current().realTime();
    // The count of seconds is never below 0, so -1 makes the next refresh write.
    shown_ = -1;
    if (alive() && isActiveAndEnabled()) refresh();
}

void ClockText::onEnable() {
    // Hidden and shown again, the clock runs on rather than starting over.
    if (!started_) startAt(std::time(nullptr));
    else refresh();
}

void ClockText::onFrame() { refresh(); }

void ClockText::refresh() {
    double elapsed = Runtime::current().realTime() - since_;
    long long whole = static_cast<long long>(std::floor(std::max(0.0, elapsed)));
    if (whole == shown_) return;
    shown_ = whole;
    Text* text = object().get<Text>();
    if (!text) {
        if (!warned_) log::warning(Component::whereabouts() + ": no Text on this object to show the time in");
        warned_ = true;
        return;
    }
    std::string s = textFor(start_ + static_cast<std::time_t>(whole));
    if (s.empty() && !format.empty() && !warned_) {
        log::warning(Component::whereabouts() + ": the format \"" + format + "\" makes no time text");
        warned_ = true;
    }
    text->text = std::move(s);
}

}  // namespace engine
