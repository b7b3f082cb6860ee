#include "game/flow/store_links.h"

#include <cstdio>

#include "engine/core/engine.h"

namespace game {

std::string appStoreHost(engine::Engine& engine) {
  return engine.settings().text("appStoreHost", "apps.tarnwick.example");
}

std::string developerName(engine::Engine& engine) { return engine.settings().text("developerName", "Tarnwick Games"); }

std::string storeUrl(engine::Engine& engine, const std::string& path, const std::string& id) {
  return "https://" + appStoreHost(engine) + path + "?id=" + id;
}

std::string percentEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace game
