#pragma once
// A small world for the house-ad tests: the house-ad components registered, a local HTTP server
// serving feeds and banner images, a feed builder, and waits that poll real downloads with a bound.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_components.h"
#include "engine/render/texture.h"
#include "game/houseads/ads.h"
#include "game/houseads/call.h"
#include "game/houseads/load_jar_class.h"
#include "game/houseads/url_text.h"
#include "support/engine_fixture.h"
#include "support/http_test_server.h"

namespace houseads_testing {

// One feed entry; the fixture's images are named after their slot ids.
struct Entry {
  std::string slotid, adurl, imgurl;
};

inline std::string storeUrl(const std::string& app) {
  return "https://apps.tarnwick.example/store/apps/details?id=com.tarnwick." + app;
}

inline std::string feedText(const std::vector<Entry>& entries) {
  nlohmann::json slots = nlohmann::json::array();
  for (const auto& e : entries) slots.push_back({{"slotid", e.slotid}, {"adurl", e.adurl}, {"imgurl", e.imgurl}});
  return nlohmann::json{{"slots", slots}}.dump();
}

// A width x height PNG; tests tell images apart by their widths.
inline std::string pngOf(int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 200);
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, width, height, 4, px.data(), width * 4);
  return out;
}

// The usual main feed, as the file lists it: slot 3 with one entry, slots 2 and 1 with two each.
// After the service reverses it, entry 0 of slot 1 is "1a" and entry 1 is "1b". Image widths:
// 1a 11, 1b 12, 2a 21, 2b 22, 3a 31.
inline std::vector<Entry> usualMainFeed() {
  return {{"3a", storeUrl("a3a"), "img/a3a.png?1"},
          {"2b", storeUrl("a2b"), "img/a2b.png?1"},
          {"2a", storeUrl("a2a"), "img/a2a.png?1"},
          {"1b", storeUrl("a1b"), "img/a1b.png?1"},
          {"1a", storeUrl("a1a"), "img/a1a.png?1"}};
}

// Four distinct apps and a second entry of b1's app. Image widths 41 … 44 for b1 … b4.
inline std::vector<Entry> usualBackFeed() {
  return {{"1a", storeUrl("b1"), "img/b1.png?1"},
          {"1b", storeUrl("b2"), "img/b2.png?1"},
          {"1c", storeUrl("b1") + "&campaign=2", "img/b1again.png?1"},
          {"1d", storeUrl("b3"), "img/b3.png?1"},
          {"1e", storeUrl("b4"), "img/b4.png?1"}};
}

class HouseAdsFixture : public testing_support::EngineFixture {
 protected:
  HouseAdsFixture() {
    engine::registerEngineComponents(eng().types());
    eng().types().add<game::Ads>("Ads");
    eng().types().add<game::Call>("Call");
    eng().types().add<game::LoadJarClass>("LoadJarClass");
    engine::addPlatformSystems(eng(), true);
    for (const std::string name : {"a1a", "a1b", "a2a", "a2b", "a3a", "b1", "b2", "b3", "b4", "b1again"})
      serveImage("/feeds/img/" + name + ".png", imageWidth(name));
  }
  // The engine (and the service's downloads) go before the server they talk to.
  ~HouseAdsFixture() override { engine_.reset(); }

  static int imageWidth(const std::string& name) {
    static const std::map<std::string, int> widths = {{"a1a", 11}, {"a1b", 12},    {"a2a", 21}, {"a2b", 22},
                                                      {"a3a", 31}, {"b1", 41},     {"b2", 42},  {"b3", 43},
                                                      {"b4", 44},  {"b1again", 49}};
    return widths.at(name);
  }
  void serveImage(const std::string& path, int width) { server.serve(path, pngOf(width, 2), "image/png"); }
  void serveFeeds(const std::vector<Entry>& main, const std::vector<Entry>& back) {
    server.serve("/feeds/Main.json", feedText(main), "application/json");
    server.serve("/feeds/Backpress.json", feedText(back), "application/json");
  }
  std::string mainUrl() const { return server.url("/feeds/Main.json"); }
  std::string backUrl() const { return server.url("/feeds/Backpress.json"); }
  void setInstalled(const std::vector<std::string>& packages) { eng().settings().set("installedPackages", packages); }

  // Loads a scene with the service on "HouseAds"; `fields` go on the Ads component.
  game::Ads& startService(nlohmann::json fields = nlohmann::json::object(), const std::string& extraObjects = "") {
    fields["type"] = "Ads";
    if (!fields.contains("frontURL")) fields["frontURL"] = mainUrl();
    if (!fields.contains("bacURL")) fields["bacURL"] = backUrl();
    const std::string objects = R"({"name": "HouseAds", "components": [)" + fields.dump() + "]}" + extraObjects;
    loadSceneJson(R"({"objects": [)" + objects + "]}", "HouseAdScene" + std::to_string(++scenes_));
    return *ads();
  }
  game::Ads* ads() { return game::Ads::Instance(eng()); }

  // Runs frames until `done` holds, polling real downloads; false when 10 s of real time pass first.
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool bothReady() {
    return runUntil([&] { return ads() && ads()->fronadReady() && ads()->backReady(); });
  }
  // Whether a captured line contains `part`, and a wait for one.
  bool loggedPart(const std::string& part) {
    for (const auto& l : eng().log().lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  bool runUntilLogged(const std::string& part) {
    return runUntil([&] { return loggedPart(part); });
  }

  static std::vector<int> widths(const std::vector<std::shared_ptr<engine::Texture>>& textures) {
    std::vector<int> out;
    for (const auto& t : textures) out.push_back(t ? t->width() : -1);
    return out;
  }

  testing_support::HttpTestServer server;

 private:
  int scenes_ = 0;
};

}  // namespace houseads_testing
