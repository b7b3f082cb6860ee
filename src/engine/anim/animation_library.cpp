/*
 * Turns file names into parsed controllers and clips and keeps each good result in a map under its
 * name. A request tries the map first, then checks the name, reads the JSON, parses it and stores
 * the outcome. Controllers fetch their clips through this same object, so two controllers naming
 * one clip share it.
 */
#include "engine/anim/animation_library.h"

#include <filesystem>

#include "engine/core/json_text.h"

namespace engine {

// Sets `file` before testing that it exists, so its value counts only when this returns true. The
// test for ".." is purely textual: "a/../b.json" is refused although it would stay inside the
// folder.
bool AnimationLibrary::locate(const std::string& name, std::filesystem::path& file, std::string& error) const {
  // Names come from scene and controller files: keep them inside the animation folder.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
      name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
    error = "animation file name \"" + name + "\" must be a relative path inside assets/anim";
    return false;
  }
  file = engine_.assetDir() / "anim" / name;
  if (!std::filesystem::is_regular_file(file)) {
    error = "no animation file anim/" + name;
    return false;
  }
  return true;
}

std::shared_ptr<const AnimationControllerData> AnimationLibrary::controller(const std::string& name,
                                                                            std::string& error) {
  if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
  std::filesystem::path file;
  if (!locate(name, file, error)) return nullptr;
  const std::string shown = "anim/" + name;
  auto doc = readJsonFile(file, shown, error, JsonComments::Allowed);
  if (!doc) return nullptr;
  std::string why;
  // `clip` also fills clips_, so clips read for a controller that then fails stay cached for later
  // ones.
  auto data = parseAnimationController(
      *doc, name, engine_, [this](const std::string& clipName, std::string& e) { return clip(clipName, e); }, why);
  if (!data) {
    error = shown + ": " + why;
    return nullptr;
  }
  // Only successes are stored: a failed file is read again on the next request.
  controllers_[name] = data;
  return data;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::clip(const std::string& name, std::string& error) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  std::filesystem::path file;
  if (!locate(name, file, error)) return nullptr;
  const std::string shown = "anim/" + name;
  auto doc = readJsonFile(file, shown, error, JsonComments::Allowed);
  if (!doc) return nullptr;
  std::string why;
  auto c = parseAnimationClip(*doc, name, engine_, why);
  if (!c) {
    error = shown + ": " + why;
    return nullptr;
  }
  clips_[name] = c;
  return c;
}

AnimationLibrary& animationLibrary(Engine& engine) {
  if (auto* lib = engine.system<AnimationLibrary>()) return *lib;
  return engine.addSystem(std::make_unique<AnimationLibrary>(engine));
}

}  // namespace engine
