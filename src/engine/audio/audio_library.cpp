/*
 * Loads sounds by name and caches each good one, so that sources naming the same file share a
 * clip. Whether samples are read is fixed per library, which lets the name alone serve as the key.
 */
#include "engine/audio/audio_library.h"

#include <filesystem>

#include "engine/audio/wav_file.h"

namespace engine {

std::shared_ptr<AudioClip> AudioLibrary::get(const std::string& name, std::string& error) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  // Names come from scene files: keep them inside the sounds folder.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
      name.find('\\') != std::string::npos) {
    error = "sound name \"" + name + "\" must be a relative path inside assets/sounds";
    return nullptr;
  }
  const std::filesystem::path file = engine_.assetDir() / "sounds" / name;
  if (!std::filesystem::is_regular_file(file)) {
    error = "no sound file sounds/" + name;
    return nullptr;
  }
  auto clip = loadWav(file, name, loadSamples_, error);
  if (!clip) {
    error = "sound file sounds/" + error;
    return nullptr;
  }
  // Reached only after a successful load; a missing or bad file is tried afresh on the next call.
  cache_[name] = clip;
  return clip;
}

AudioLibrary& audioLibrary(Engine& engine) {
  if (auto* lib = engine.system<AudioLibrary>()) return *lib;
  return engine.addSystem(std::make_unique<AudioLibrary>(engine, false));
}

}  // namespace engine
