/*
 * Gives each test its own engine on temporary folders, with captured logs and a progress store
 * held in memory. Scenes and prefabs are JSON files written into the asset folder, which the
 * engine then loads by name. The frame helpers drive the engine by hand, so time passes only when
 * a test asks for it.
 */
#include "support/engine_fixture.h"

#include <fstream>
#include <random>

#include "engine/core/progress_store.h"

namespace testing_support {

TempDir::TempDir() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  for (int i = 0; i < 100; ++i) {
    auto p = std::filesystem::temp_directory_path() / ("tt-test-" + std::to_string(gen()));
    std::error_code ec;
    // Returns false when the name is already taken, so a folder made by another test run is not
    // shared and the loop draws a new name.
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

EngineFixture::EngineFixture() {
  std::filesystem::create_directories(assets_.path() / "scenes");
  std::filesystem::create_directories(assets_.path() / "prefabs");
  resetEngine();
}

void EngineFixture::resetEngine() {
  // The old engine is gone before the new one is built, so the two never exist side by side;
  // pointers and references into the old one end here.
  engine_.reset();
  engine::Engine::Config cfg;
  cfg.assetDir = assets_.path();
  cfg.buildList = {"Splash", "Menu", "Selection", "GamePlay"};
  engine_ = std::make_unique<engine::Engine>(cfg);
  engine_->log().setCapture(true);
  engine_->device().setDataDir(data_.path());
  engine_->setStore(engine::ProgressStore::inMemory(engine_->log()));
}

EngineFixture::~EngineFixture() { engine_.reset(); }

void EngineFixture::writeSceneFile(const std::string& name, const std::string& json) {
  std::ofstream(assets_.path() / "scenes" / (name + ".json")) << json;
}

void EngineFixture::writePrefabFile(const std::string& name, const std::string& json) {
  std::ofstream(assets_.path() / "prefabs" / (name + ".json")) << json;
}

void EngineFixture::loadSceneJson(const std::string& json, const std::string& name) {
  writeSceneFile(name, json);
  // A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_TRUE(engine_->loadSceneNow(name)) << logText();
}

void EngineFixture::frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine_->frame(dt);
}

void EngineFixture::runSeconds(float seconds, float dt) {
  // The microsecond taken off keeps rounding in the summed frame times from costing an extra
  // frame. Game time has to advance for the loop to end.
  const double end = engine_->time().gameTimeExact() + seconds - 1e-6;
  while (engine_->time().gameTimeExact() < end) engine_->frame(dt);
}

engine::Object* EngineFixture::obj(const std::string& path) {
  // The first loaded scene with a match wins; the result is null when none has the path.
  for (engine::Scene* s : engine_->loadedScenes())
    if (auto* o = s->find(path)) return o;
  return nullptr;
}

std::string EngineFixture::logText() const {
  std::string out;
  for (const auto& l : engine_->log().lines())
    out += (l.level == engine::LogLevel::Error ? "E " : "I ") + l.text + "\n";
  return out;
}

}  // namespace testing_support
