#include "engine/core/log.h"

namespace engine {

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{level, std::string(text)};
  for (auto& sink : sinks_) sink(line);
  if (capture_) lines_.push_back(std::move(line));
}

size_t Log::count(std::string_view text) const {
  size_t n = 0;
  for (const auto& l : lines_) n += l.text == text ? 1 : 0;
  return n;
}

}  // namespace engine
