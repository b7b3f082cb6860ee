/*
 * Turns image URLs into cache keys and file names, and converts file times to local-clock ticks
 * and back. cacheFileName joins the last path segment with the number imageTimeStamp reads from
 * the query, so a new timestamp gives a new file name while imageKey stays the same. The two time
 * conversions apply the same epoch offsets in opposite directions, so a change to one needs the
 * matching change in the other.
 */
#include "game/houseads/image_cache_files.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "engine/device/device.h"

namespace game {

namespace {

constexpr size_t kMaxFileName = 200;
constexpr int64_t kTicksPerSecond = engine::Device::kTicksPerSecond;
// About 285 years after 1970: later clocks are held there, so a file time's nanoseconds never overflow.
constexpr int64_t kMaxTicksFromEpoch = 90'000'000'000'000'000;

using Ticks = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;

// Where the file clock's zero lies on the system clock, in ticks since 1970.
int64_t fileEpochTicks() {
  // The C++ standard leaves the file clock's epoch to the library, so it is computed here instead
  // of being written as a constant.
  return std::chrono::floor<Ticks>(
             std::chrono::file_clock::to_sys(std::filesystem::file_time_type{}).time_since_epoch())
      .count();
}

std::string_view lastPathSegment(std::string_view url) {
  // Query and fragment go first, so a "/" inside them is not taken for a path separator.
  url = url.substr(0, std::min(url.find_first_of("?#"), url.size()));
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    const size_t pathStart = url.find('/', scheme + 3);
    if (pathStart == std::string_view::npos) return {};
    url.remove_prefix(pathStart);
  }
  const size_t slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

}  // namespace

std::string imageKey(std::string_view url) { return std::string(url.substr(0, std::min(url.find('?'), url.size()))); }

int imageTimeStamp(std::string_view url) {
  const size_t first = url.find('?');
  if (first == std::string_view::npos) return 0;
  std::string_view text = url.substr(first + 1);
  text = text.substr(0, std::min(text.find('?'), text.size()));
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing `end` with the end of the text refuses a partial read: "12x" would otherwise count
  // as 12.
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string cacheFileName(std::string_view url) {
  const std::string_view segment = lastPathSegment(url);
  if (segment.empty() || segment == "." || segment == "..") return {};
  // Unsigned, so that bytes of 0x80 and above are not negative and mistaken for control
  // characters.
  for (unsigned char c : segment)
    if (c < 0x20 || c == 0x7f || c == '\\' || c == '/') return {};
  const size_t dot = segment.rfind('.');
  // With no dot, `dot` is npos and the stem is the whole segment: "banner?12" becomes "banner_12".
  const std::string_view stem = segment.substr(0, std::min(dot, segment.size()));
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : segment.substr(dot);
  std::string name = std::string(stem) + "_" + std::to_string(imageTimeStamp(url)) + std::string(extension);
  return name.size() > kMaxFileName ? std::string() : name;
}

int64_t ticksFromFileTime(std::filesystem::file_time_type time) {
  // Counted in ticks before the epochs are added, so no file time can overflow the sum.
  return std::chrono::floor<Ticks>(time.time_since_epoch()).count() + fileEpochTicks() + engine::localEpochTicks();
}

std::filesystem::file_time_type fileTimeFromTicks(int64_t ticks) {
  const int64_t offset = engine::localEpochTicks();
  // Times before 1970 are held at 1970. The comparison comes before the subtraction, so a very
  // negative tick count cannot overflow it.
  const int64_t sinceEpoch = ticks <= offset ? 0 : std::min(ticks - offset, kMaxTicksFromEpoch);
  return std::filesystem::file_time_type(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Ticks(sinceEpoch - fileEpochTicks())));
}

}  // namespace game
