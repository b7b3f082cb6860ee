/*
 * Answers for the machine: calendar checks, today's date, the local clock in ticks, data
 * directories and the opening of web links. A date or clock set on the Device is returned as it
 * is, in place of the system's. openUrl checks and records a URL before passing it to the
 * installed handler, and openUrlWithDesktop has the signature of such a handler.
 */
#include "engine/device/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/text.h"

extern char** environ;

namespace engine {

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days means that no day number can be valid in such a month.
  if (month < 1 || month > 12) return 0;
  if (month == 2) {
    // 1900 divides by 100 but not by 400, so it is no leap year; 2000 is one.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return days[month - 1];
}

bool isValidDate(const Date& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month);
}

std::optional<Date> parseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto num = [&](size_t from, size_t len) {
    int v = 0;
    for (size_t i = from; i < from + len; ++i) {
      // The -1 marks a non-digit, and isValidDate then refuses the date because every part must be
      // at least 1. "2023-02-29" has good digits but fails there too, as that February has 28
      // days.
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  Date d{num(0, 4), num(5, 2), num(8, 2)};
  if (!isValidDate(d)) return std::nullopt;
  return d;
}

void Device::setDataDir(std::filesystem::path dir) { dataDir_ = std::move(dir); }

std::filesystem::path Device::persistentDataPath() const {
  return dataDir_.empty() ? std::filesystem::path() : dataDir_ / "files";
}

Date Device::localDate() const {
  if (dateOverride_) return *dateOverride_;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

int64_t Device::nowTicks() const {
  if (clock_) return clock_();
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  return ticks + localEpochTicks();
}

int64_t localEpochTicks() {
  // Seconds from 0001-01-01 to 1970-01-01.
  constexpr int64_t kEpochOffsetSeconds = 62135596800LL;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The offset is in seconds east of UTC, as in force now. At UTC+1 this is (62135596800 + 3600) *
  // 10000000 = 621356004000000000.
  return (kEpochOffsetSeconds + tm.tm_gmtoff) * Device::kTicksPerSecond;
}

bool Device::openUrl(std::string_view url) {
  const std::string u(url);
  const bool http = u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
  bool clean = true;
  // The unsigned type lets bytes from 0x80 up pass; as signed values they would be negative and
  // fail the comparison.
  for (unsigned char c : u) clean = clean && c > 0x20 && c != 0x7f;
  if (!http || !clean || u.size() > 4096) {
    log_.error("Refused to open URL (only http and https are opened): " + shownUrl(u));
    return false;
  }
  // Recorded before the handler runs, so openedUrls also lists a URL that the handler then turns
  // down. Without a handler the call still returns true.
  opened_.push_back(u);
  log_.info("Opening URL " + shownUrl(u));
  return urlHandler_ ? urlHandler_(u) : true;
}

bool openUrlWithDesktop(const std::string& url) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Without a desktop environment xdg-open may run the browser itself and wait for it, so the
  // game never waits: a thread of its own reaps it, so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::filesystem::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "torquetown";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/torquetown";
  // Reached when both variables are unset or empty.
  return std::filesystem::current_path() / "torquetown-data";
}

}  // namespace engine
