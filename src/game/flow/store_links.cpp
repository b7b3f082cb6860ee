/*
 * Reads the store host and the developer name from settings, each with a default text, and builds
 * links; `path` must bring its own leading slash.
 */
#include "game/flow/store_links.h"

#include "engine/core/engine.h"

namespace game {

std::string appStoreHost(engine::Engine& engine) {
  return engine.settings().text("appStoreHost", "apps.tarnwick.example");
}

std::string developerName(engine::Engine& engine) { return engine.settings().text("developerName", "Tarnwick Games"); }

std::string storeUrl(engine::Engine& engine, const std::string& path, const std::string& id) {
  return "https://" + appStoreHost(engine) + path + "?id=" + id;
}

}  // namespace game
