#pragma once
// Links to the app store's web pages. The store's host and the maker's developer name are
// settings ("appStoreHost", "developerName").

#include <string>

namespace engine {
class Engine;
}

namespace game {

std::string appStoreHost(engine::Engine& engine);
std::string developerName(engine::Engine& engine);
// https://HOST PATH ?id= ID, with `id` appended as given.
std::string storeUrl(engine::Engine& engine, const std::string& path, const std::string& id);

}  // namespace game
