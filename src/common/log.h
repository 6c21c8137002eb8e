#pragma once
// The process-wide log. Records go to the sink that the setup hook installs;
// records written before that are dropped.
#include <functional>
#include <string_view>

namespace quillo::log {

enum class Level { Error, Warn, Info, Debug, Trace };

using Sink = std::function<void(Level level, std::string_view target, std::string_view message)>;
void set_sink(Sink sink);

void write(Level level, std::string_view target, std::string_view message);
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }

}  // namespace quillo::log
