#pragma once
// The device the game runs on: its data directories, local date and clock, screen, sleep
// timeout, the URL handler and quitting.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const Date&) const = default;
  auto operator<=>(const Date&) const = default;
};

// Days in `month` of `year` (Gregorian).
int daysInMonth(int year, int month);
bool isValidDate(const Date& d);
// Parses "YYYY-MM-DD"; nullopt when it names no calendar date.
std::optional<Date> parseIsoDate(std::string_view text);

// What the player chose for the picture. The window loop applies the window's part (fullscreen,
// vsync, the frame cap) every frame; the renderer reads the rest as it draws.
struct GraphicsOptions {
  bool fullscreen = false;
  bool vsync = true;
  int frameRateCap = 0;       // frames a second at most; 0: no cap of its own
  float resolutionScale = 1;  // the world is drawn at this share of the window's pixels, then scaled up
  bool shadows = true;        // whether the renderer casts shadows (where it draws any)
};

class Device {
 public:
  static constexpr int kNeverSleep = -1;
  // Ticks of 100 ns per second, for the local clock.
  static constexpr int64_t kTicksPerSecond = 10'000'000;

  explicit Device(Log& log) : log_(log) {}

  // Root of everything the game writes (progress store, settings, the persistent data directory).
  const std::filesystem::path& dataDir() const { return dataDir_; }
  void setDataDir(std::filesystem::path dir);
  // The app's persistent data directory: a folder of its own inside the data directory that
  // holds only files the house-ad cache may purge.
  std::filesystem::path persistentDataPath() const;

  // Local date and clock; tests and scripts set them.
  Date localDate() const;
  void setDate(std::optional<Date> d) { dateOverride_ = d; }
  // The local clock as ticks of 100 ns since 0001-01-01.
  int64_t nowTicks() const;
  void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  float dpi() const { return dpi_; }
  void setScreen(int width, int height, float dpi) {
    screenWidth_ = width;
    screenHeight_ = height;
    dpi_ = dpi;
  }
  GraphicsOptions& graphics() { return graphics_; }
  const GraphicsOptions& graphics() const { return graphics_; }
  int sleepTimeout() const { return sleepTimeout_; }
  void setSleepTimeout(int t) { sleepTimeout_ = t; }

  // Hands an http or https URL to the platform's handler; anything else is refused with an
  // error line. Returns whether the URL was handed on.
  bool openUrl(std::string_view url);
  void setUrlHandler(std::function<bool(const std::string&)> handler) { urlHandler_ = std::move(handler); }
  const std::vector<std::string>& openedUrls() const { return opened_; }

  void setQuitHandler(std::function<void()> h) { quit_ = std::move(h); }
  void quit() {
    if (quit_) quit_();
  }

 private:
  Log& log_;
  std::filesystem::path dataDir_;
  std::optional<Date> dateOverride_;
  std::function<int64_t()> clock_;
  int screenWidth_ = 800;
  int screenHeight_ = 480;
  float dpi_ = 96;
  int sleepTimeout_ = 0;
  GraphicsOptions graphics_;
  std::function<bool(const std::string&)> urlHandler_;
  std::vector<std::string> opened_;
  std::function<void()> quit_;
};

// The desktop's URL opener: starts xdg-open with the URL as its only argument, without a shell,
// and does not wait for it; false when it cannot be started.
bool openUrlWithDesktop(const std::string& url);
// Where the local tick clock stands when the system clock reads 1970-01-01 00:00 UTC: the ticks
// from 0001-01-01 to then, moved by the local zone's offset from UTC.
int64_t localEpochTicks();
// The default data directory: $XDG_DATA_HOME/torquetown, else ~/.local/share/torquetown.
std::filesystem::path defaultDataDir();

}  // namespace engine
