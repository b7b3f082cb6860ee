/*
 * Builds an unused, time-stamped name beside a damaged file and renames the file to it, reporting
 * failure through the return value and a message.
 */
#include "engine/core/damaged_file.h"

#include <ctime>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

bool isPresent(const fs::path& p) {
  std::error_code ec;
  // symlink_status doesn't follow links, so a dangling link still counts as present.
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

fs::path damagedFileName(const fs::path& file, std::span<const char* const> companions) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path base = withSuffix(file, std::string(".damaged-") + stamp);
  // Companion names must be free too, so that the whole group can take one base name.
  auto isFree = [&](const fs::path& p) {
    if (isPresent(p)) return false;
    for (const char* c : companions)
      if (isPresent(withSuffix(p, c))) return false;
    return true;
  };
  if (isFree(base)) return base;
  // A second file damaged within the same second gets "-2", the next "-3".
  for (int n = 2;; ++n) {
    fs::path candidate = withSuffix(base, "-" + std::to_string(n));
    if (isFree(candidate)) return candidate;
  }
}

std::optional<fs::path> moveDamagedFileAside(const fs::path& file, std::string& why) {
  const fs::path target = damagedFileName(file);
  std::error_code ec;
  fs::rename(file, target, ec);
  // `why` is written only on failure.
  if (ec) {
    why = "cannot rename it: " + ec.message();
    return std::nullopt;
  }
  return target;
}

}  // namespace engine
