#include "engine/core/settings.h"

#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/core/text.h"

namespace engine {

void Settings::merge(const std::filesystem::path& file, Log& log) {
  const std::optional<std::string> text = readFile(file);
  if (!text) return;
  std::string error;
  std::optional<nlohmann::json> doc = parseJson(*text, "", error, JsonComments::Allowed);
  if (doc && !doc->is_object()) error = "the file must hold a JSON object";
  if (!error.empty()) {
    log.error("Settings file " + file.string() + " ignored: " + error);
    return;
  }
  for (auto it = doc->begin(); it != doc->end(); ++it) values_[it.key()] = std::move(it.value());
}

void Settings::load(const std::filesystem::path& defaults, const std::filesystem::path& overrides, Log& log) {
  merge(defaults, log);
  merge(overrides, log);
}

const nlohmann::json* Settings::find(std::string_view key) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? nullptr : &*it;
}

std::string Settings::text(std::string_view key, std::string_view fallback) const {
  const auto* v = find(key);
  return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

double Settings::number(std::string_view key, double fallback) const {
  const auto* v = find(key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool Settings::flag(std::string_view key, bool fallback) const {
  const auto* v = find(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace engine
