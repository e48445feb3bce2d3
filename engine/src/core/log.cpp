/*
 * Passes log lines to the registered sinks in the order they were added, or to stderr while there
 * are none.
 */
#include "engine/log.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace engine::log {
namespace {

struct SinkEntry {
    int id;
    Sink sink;
};

// A local static, so that code running during another unit's static initialisation can already log
// or add a sink.
std::vector<SinkEntry>& sinks() {
    static std::vector<SinkEntry> list;
    return list;
}

int nextId = 1;

}  // namespace

void write(LogLevel level, std::string_view text) {
    auto& list = sinks();
    if (list.empty()) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        // The length is given because a string_view need not end in a null.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        return;
    }
    // Copy: a sink may add or remove sinks while it runs.
    auto copy = list;
    // A sink removed during this loop still gets the current line; one added waits for the next.
    for (auto& entry : copy) entry.sink(level, text);
}

void line(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

int addSink(Sink sink) {
    int id = nextId++;
    sinks().push_back({id, std::move(sink)});
    return id;
}

void removeSink(int id) {
    auto& list = sinks();
    std::erase_if(list, [id](const SinkEntry& e) { return e.id == id; });
}

}  // namespace engine::log
