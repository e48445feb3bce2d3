// The developer log: plain lines, one call a line. The game uses one warning and
// one error level beside ordinary lines; everything else is a plain line.
#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace log {

void line(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

using Sink = std::function<void(LogLevel, std::string_view)>;

// Sinks receive every line in the order it was written. The handle returned by
// addSink removes that sink again; with no sink attached lines go to stderr.
int addSink(Sink sink);
void removeSink(int id);

}  // namespace log
}  // namespace engine
