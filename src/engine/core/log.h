#pragma once
// The engine log: informational and error lines with exact texts. Lines go to the sinks that
// are attached (a file, the console) and, when capture is on, into memory for tests and scripts.
// Every line is made safe on the way in, whatever outside text it quotes: control characters
// become escapes (a newline shows as \n, other bytes as \xNN), so one call is always one line,
// and the user name and password of any URL in it show as "***".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
  void setCapture(bool on) { capture_ = on; }
  const std::vector<LogLine>& lines() const { return lines_; }
  void clearCaptured() { lines_.clear(); }
  // How many captured lines equal `text` exactly.
  size_t count(std::string_view text) const;
  bool contains(std::string_view text) const { return count(text) > 0; }

 private:
  std::vector<Sink> sinks_;
  std::vector<LogLine> lines_;
  bool capture_ = false;
};

}  // namespace engine
