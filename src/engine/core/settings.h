#pragma once
// The game's settings: values that are neither scene data nor progress (the app store's host,
// feed addresses, the ad network's behaviour). Defaults ship in assets/settings.json; a
// settings.json in the data directory overrides them key by key.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

class Log;

class Settings {
 public:
  // Reads the defaults, then the overrides; a file that is not valid JSON is reported and skipped.
  void load(const std::filesystem::path& defaults, const std::filesystem::path& overrides, Log& log);
  void set(std::string_view key, nlohmann::json value) { values_[std::string(key)] = std::move(value); }

  std::string text(std::string_view key, std::string_view fallback) const;
  double number(std::string_view key, double fallback) const;
  bool flag(std::string_view key, bool fallback) const;
  const nlohmann::json* find(std::string_view key) const;

 private:
  void merge(const std::filesystem::path& file, Log& log);
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace engine
