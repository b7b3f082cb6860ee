#pragma once
// Helpers for reading the animation files: each value is checked where it is read, and a fault
// names its place in the file ("layers[0].states[2].speed: expected a number").

#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine::anim_parse {

using nlohmann::json;

class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& place, const std::string& reason)
      : std::runtime_error(place.empty() ? reason : place + ": " + reason) {}
};

inline std::string at(const std::string& place, std::string_view key) {
  return place.empty() ? std::string(key) : place + "." + std::string(key);
}
inline std::string at(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

inline void requireObject(const json& j, const std::string& place) {
  if (!j.is_object()) throw ParseError(place, "expected a JSON object");
}

// Refuses members the format does not know, so that a misspelt key is an error, not a default.
inline void onlyKeys(const json& j, const std::string& place, std::initializer_list<std::string_view> allowed) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (std::string_view k : allowed) known = known || it.key() == k;
    if (!known) throw ParseError(place, "unknown member \"" + it.key() + "\"");
  }
}

inline float number(const json& j, const std::string& place) {
  if (!j.is_number()) throw ParseError(place, "expected a number");
  const double d = j.get<double>();
  const float f = static_cast<float>(d);
  if (!std::isfinite(d) || !std::isfinite(f)) throw ParseError(place, "the number is out of range");
  return f;
}

inline bool boolean(const json& j, const std::string& place) {
  if (!j.is_boolean()) throw ParseError(place, "expected true or false");
  return j.get<bool>();
}

inline std::string text(const json& j, const std::string& place) {
  if (!j.is_string()) throw ParseError(place, "expected a text");
  return j.get<std::string>();
}

inline const json& list(const json& j, const std::string& place) {
  if (!j.is_array()) throw ParseError(place, "expected a list");
  return j;
}

}  // namespace engine::anim_parse
