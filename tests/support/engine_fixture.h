#pragma once
// A small engine for tests: components registered by the test, scenes built from JSON text,
// the log captured, frames of 1/60 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"

namespace testing_support {

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture();
  ~EngineFixture() override;

  engine::Engine& eng() { return *engine_; }
  // A fresh engine in place of the current one (the asset and data folders stay); components
  // and systems the test added must be added again.
  void resetEngine();
  // Makes the JSON text the active scene (as if loaded from a file) and creates its objects.
  void loadSceneJson(const std::string& json, const std::string& name = "Test");
  // Writes a scene file into the fixture's asset folder so that scene loads by name find it.
  void writeSceneFile(const std::string& name, const std::string& json);
  void writePrefabFile(const std::string& name, const std::string& json);
  void frames(int n, float dt = 1.0f / 60.0f);
  // Runs frames until `seconds` of game time have passed.
  void runSeconds(float seconds, float dt = 1.0f / 60.0f);
  engine::Object* obj(const std::string& path);
  const std::filesystem::path& assetDir() const { return assets_.path(); }
  bool logged(const std::string& text) const { return engine_->log().contains(text); }
  size_t logCount(const std::string& text) const { return engine_->log().count(text); }
  std::string logText() const;

  TempDir assets_;
  TempDir data_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
